#pragma once
// An X server of the test's own, optionally with a window manager, which the test can take away
// from the program as a display that goes away would.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/eventually.h"
#include "support/temporary_directory.h"
#include "support/x11_client.h"

namespace voxmere::support {

class PrivateDisplay {
public:
    // Xvfb writes the display number it took into a file in the folder, as tests/support/with-xvfb
    // has it do. With a window manager (jwm, as with-xvfb starts), windows are managed, given the
    // focus and framed as on a desktop.
    PrivateDisplay(const std::filesystem::path& folder, bool windowManager) {
        const std::filesystem::path numberFile = folder / "display-number";
        std::filesystem::remove(numberFile);
        server_ = fork();
        if (server_ == 0) {
            const int fd = open(numberFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const std::string number = std::to_string(fd);
            execlp("Xvfb", "Xvfb", "-displayfd", number.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        std::string number;
        eventually([&] { return !(number = readText(numberFile)).empty() && number.back() == '\n'; });
        if (number.empty() || number.back() != '\n') return;
        // Built in place: ":" + a substring trips GCC 12's overlap warning.
        name_.assign(1, ':');
        name_.append(number, 0, number.size() - 1);
        if (windowManager && !startWindowManager(folder)) name_.clear();
    }
    ~PrivateDisplay() { stop(); }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // Empty when the server (or the window manager asked for) did not start.
    const std::string& name() const { return name_; }

    // Ends the server; alongside runs at the moment it is told to end. The window manager loses
    // its display with everybody else.
    void stop(const std::function<void()>& alongside = {}) {
        if (server_ <= 0) return;
        kill(server_, SIGTERM);
        if (alongside) alongside();
        waitpid(server_, nullptr, 0);
        server_ = -1;
        if (windowManager_ > 0) {
            kill(windowManager_, SIGTERM);
            waitpid(windowManager_, nullptr, 0);
            windowManager_ = -1;
        }
    }

private:
    bool startWindowManager(const std::filesystem::path& folder) {
        const std::filesystem::path configuration = folder / "jwmrc";
        writeText(configuration, "<?xml version=\"1.0\"?>\n<JWM><Desktops width=\"1\" height=\"1\"/></JWM>\n");
        windowManager_ = fork();
        if (windowManager_ == 0) {
            setenv("DISPLAY", name_.c_str(), 1);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
            execlp("jwm", "jwm", "-f", configuration.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Ready once it has claimed the screen.
        XClient x(name_);
        return x.display &&
               eventually([&] { return !x.cardinals(DefaultRootWindow(x.display), "_NET_SUPPORTING_WM_CHECK").empty(); });
    }

    pid_t server_ = -1;
    pid_t windowManager_ = -1;
    std::string name_;
};

}  // namespace voxmere::support
