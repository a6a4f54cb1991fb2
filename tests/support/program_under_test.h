#pragma once
// The whole program run by a test on Linux: a data directory of the test's own, the directory
// it starts in (where its log goes), a private runtime directory for its endpoints, and the
// process, ended when the test ends.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/eventually.h"
#include "support/temporary_directory.h"

namespace voxmere::support {

namespace fs = std::filesystem;

class ProgramUnderTest {
    TemporaryDirectory folder_;  // first: the directories below lie in it

public:
    // The directories in a fresh folder; XDG_RUNTIME_DIR points at the runtime one.
    explicit ProgramUnderTest(fs::path program)
        : root(folder_.path()),
          data(root / "data"),
          start(root / "start"),
          runtime(root / "runtime"),
          program_(std::move(program)) {
        fs::create_directories(data);
        fs::create_directories(start);
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    // Ends a program still running before its folder goes.
    ~ProgramUnderTest() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    ProgramUnderTest(const ProgramUnderTest&) = delete;
    ProgramUnderTest& operator=(const ProgramUnderTest&) = delete;

    // Starts the program on the data directory, on the test's display or on the one named.
    void startProgram(const std::string& display = "") {
        pid = fork();
        if (pid == 0) {
            if (chdir(start.c_str()) != 0) _exit(127);
            if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
            const std::string flag = "--data_dir=" + data.string();
            execl(program_.c_str(), program_.c_str(), flag.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    // Asks the program to end (SIGTERM) and returns its exit status.
    int stopProgram() {
        kill(pid, SIGTERM);
        return programStatus();
    }

    // The exit status once the program has ended by itself within the limit (-1 when it was
    // killed by a signal, -2 when it is still running).
    int programStatus(std::chrono::seconds limit = std::chrono::seconds(60)) {
        int status = 0;
        if (!eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit)) return -2;
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string log() const { return readText(start / "log.txt"); }

    // Waits until the log holds the text.
    bool logShows(const std::string& text) {
        return eventually([&] { return log().find(text) != std::string::npos; });
    }

    // Waits until the program's endpoint for voxmere-mimic is there; an instrumented build on a
    // loaded machine took more than five seconds to start.
    bool waitForEndpoint() {
        return eventually([&] { return fs::exists(runtime / "voxmere" / "mimic.sock"); }, std::chrono::seconds(30));
    }

    fs::path root, data, start, runtime;
    pid_t pid = -1;  // while the program runs

private:
    fs::path program_;
};

}  // namespace voxmere::support
