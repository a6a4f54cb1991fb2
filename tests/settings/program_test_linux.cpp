// Starts the real program and ends it with a signal, as a user at a terminal would.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "temp_directory.h"

namespace voxmere::settings {
namespace {

namespace fs = std::filesystem;
using testing::TempDirectoryTest;
using testing::readText;

struct ProgramRun {
    // Exit codes are not negative, so -1 cannot be mistaken for one; runUntil also reports it when
    // a signal killed the program.
    int status = -1;
    std::string log;
};

class Program : public TempDirectoryTest {
protected:
    // Starts the program in `directory`, waits until log.txt shows `until`, sends SIGTERM and
    // waits for the end.
    ProgramRun runUntil(const fs::path& program, const std::vector<std::string>& flags, const fs::path& directory,
                 const std::string& until) {
        // The strings must outlive the call to execv, because argv below holds pointers into them.
        // The program's own path comes first, as argv[0].
        std::vector<std::string> arguments{program.string()};
        arguments.insert(arguments.end(), flags.begin(), flags.end());
        const pid_t child = fork();
        if (child == 0) {
            // The child leaves through _exit so that it does not run the test program's exit
            // handlers or flush its copied output buffers. Codes 100 and 101 tell a failed chdir
            // from a failed execv.
            if (chdir(directory.c_str()) != 0) _exit(100);
            std::vector<char*> argv;
            for (std::string& argument : arguments) argv.push_back(argument.data());
            // execv finds the end of the arguments by this null pointer.
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(101);
        }
        ProgramRun run;
        // The limit keeps a program that does not log the text from hanging the test. After 30
        // seconds the loop ends, the signal is sent all the same, and the caller's checks on the
        // log show what was missing.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            run.log = readText(directory / "log.txt");
            if (run.log.find(until) != std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(child, SIGTERM);
        int status = 0;
        waitpid(child, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // Read again after the end, because lines such as "Done" are written after the signal and
        // are not in the text seen by the loop.
        run.log = readText(directory / "log.txt");
        return run;
    }

    static bool contains(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }
};

TEST_F(Program, ABadSettingsFileLeavesItDegradedAndASignalEndsItCleanly) {
    write("data/config/settings.yaml", "recognizer: vosk\nmicrophoneThreshold: loud\n");
    // The starting directory is separate from the data directory and must exist before the child
    // changes into it. runUntil looks for log.txt there.
    fs::create_directories(root() / "start");
    const ProgramRun run = runUntil(VOXMERE_PROGRAM, {"-data_dir", (root() / "data").string()}, root() / "start",
                             "Starting the user interface\n");
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_TRUE(contains(run.log, "Voxmere Voice version: 1.09\n")) << run.log;
    EXPECT_TRUE(contains(run.log, "Reading main settings file: config/settings.yaml\n")) << run.log;
    EXPECT_TRUE(contains(run.log, "Failed to read settings: yaml: line 2: cannot unmarshal !!str `loud` into int\n"))
        << run.log;
    EXPECT_FALSE(contains(run.log, "Ready\n")) << run.log;
    EXPECT_TRUE(contains(run.log, "Received quit request\n")) << run.log;
    EXPECT_TRUE(run.log.ends_with("Done\n")) << run.log;
}

TEST_F(Program, FindsTheSettingsBesideItsExecutableAndLogsWhereItStarted) {
    fs::copy(VOXMERE_SHIPPED_DATA_DIR, root() / "install", fs::copy_options::recursive);
    fs::copy_file(VOXMERE_PROGRAM, root() / "install/voxmere");
    fs::create_directories(root() / "start");
    // No flag is given and the starting directory is empty, so the settings can be found only
    // beside the copied executable.
    const ProgramRun run = runUntil(root() / "install/voxmere", {}, root() / "start", "Ready\n");
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_TRUE(contains(run.log, "Change working directory to executable directory: " + (root() / "install").string() +
                                      "\nFound settings file config/settings.yaml in executable directory: " +
                                      (root() / "install").string() + "\n"))
        << run.log;
    EXPECT_TRUE(contains(run.log, "Ready\n")) << run.log;
    EXPECT_TRUE(run.log.ends_with("Done\n")) << run.log;
    // The log stays in the starting directory although the program changes to the install
    // directory.
    EXPECT_FALSE(fs::exists(root() / "install/log.txt"));
    EXPECT_TRUE(fs::exists(root() / "install/help/index.html"));
}

TEST_F(Program, AnUnknownFlagEndsItWithStatusTwo) {
    // Forks by itself instead of using runUntil: the program should end without a signal, and
    // there is no log to wait for.
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(root().c_str()) != 0) _exit(100);
        // Keep the test's output clean; the text itself is checked by the parser's tests.
        if (freopen("/dev/null", "w", stderr) == nullptr) _exit(102);
        // The list of variable arguments needs a null of pointer type at its end, hence the cast.
        execl(VOXMERE_PROGRAM, VOXMERE_PROGRAM, "-bogus", static_cast<char*>(nullptr));
        _exit(101);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // The expected 2 differs from 100, 101 and 102, so a child that failed before the program
    // started cannot pass for it.
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_FALSE(fs::exists(root() / "log.txt"));
}

}  // namespace
}  // namespace voxmere::settings
