#pragma once
// The whole program on speech: a private data directory whose settings the test chooses, the
// program started in its own directory, synthetic speech played into the private sound server's
// virtual microphone, and a window of the test's that receives the command's keys. Run under
// tests/support/with-pulseaudio and tests/support/with-xvfb.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/x11_logging_window.h"

namespace voxmere::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

inline std::string read(const fs::path& path) {
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

inline int shell(const std::string& command) { return std::system(command.c_str()); }

// How often the text occurs.
inline std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++found;
    return found;
}

// The history entry with the number as the window layer logged it, its milliseconds as "N"; empty
// when there is none.
inline std::string historyEntry(const std::string& log, int number) {
    const std::string head = fmt::format("WM_VOXMERE_APPEND_HISTORY: \n{}. Recognizer (", number);
    const auto at = log.find(head);
    if (at == std::string::npos) return "";
    const auto digits = at + head.size();
    const auto end = log.find('\n', digits);
    auto rest = digits;
    while (rest < end && std::isdigit(static_cast<unsigned char>(log[rest]))) ++rest;
    return fmt::format("{}. Recognizer ({}{}", number, rest > digits ? "N" : "",
                       log.substr(rest, end - rest));
}

// Whether a viewable window of this name is somewhere in the tree under the window.
inline bool viewable(Display* display, Window window, const std::string& name) {
    char* windowName = nullptr;
    if (XFetchName(display, window, &windowName) && windowName) {
        const bool match = name == windowName;
        XFree(windowName);
        XWindowAttributes attributes;
        if (match && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
            return true;
        }
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return false;
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i) found = viewable(display, children[i], name);
    if (children) XFree(children);
    return found;
}

// Polls until the condition holds or the limit has passed; generous, for a loaded machine.
inline bool eventually(const std::function<bool()>& condition, std::chrono::seconds limit = 60s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return condition();
}

class SpeechEndToEnd : public ::testing::Test {
protected:
    // The recognizer part of the settings file.
    virtual std::string recognizerSettings() const = 0;
    // Set in the program's environment.
    std::vector<std::pair<std::string, std::string>> programEnvironment;

    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under with-xvfb)";
        sink = std::getenv("VOXMERE_TEST_SINK") ? std::getenv("VOXMERE_TEST_SINK") : "";
        if (sink.empty()) GTEST_SKIP() << "needs a virtual microphone (run under with-pulseaudio)";
        root = fs::temp_directory_path() / fmt::format("voxmere-speech-e2e-{}", getpid());
        fs::remove_all(root);
        data = root / "data";
        // Synthetic speech averages well above this level; the silence of the sink is 0.
        write(data / "config" / "settings.yaml",
              "microphoneThreshold: 300\nutteranceGapMilliseconds: 500\n" + recognizerSettings());
        write(data / "config" / "numbers.yaml", "numberWords:\n  - word: one\n    value: 1\n");
        write(data / "config" / "modes" / "global.yaml",
              "name: global\ncommands:\n"
              "  - name: open\n    functions:\n"
              "      - name: type\n        fixedArguments: [ok]\n"
              "      - name: keyPress\n        fixedArguments: [enter]\n");
        write(data / "help" / "home-template.html", "<html><body>Modes</body></html>\n");
        write(data / "help" / "mode-template.html", "<html><body>Mode</body></html>\n");
        fs::copy(fs::path(VOXMERE_DATA_DIR) / "images", data / "images", fs::copy_options::recursive);
        start = root / "start";
        fs::create_directories(start);
    }

    void TearDown() override {
        if (program > 0) {
            kill(program, SIGKILL);
            waitpid(program, nullptr, 0);
        }
        fs::remove_all(root);
    }

    void startProgram() {
        program = fork();
        if (program == 0) {
            if (chdir(start.c_str()) != 0) _exit(127);
            for (const auto& [name, value] : programEnvironment) setenv(name.c_str(), value.c_str(), 1);
            // What the program prints stays with the test.
            const int output = open((start / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (output < 0 || dup2(output, STDOUT_FILENO) < 0) _exit(127);
            const std::string flag = fmt::format("--data_dir={}", data.string());
            execl(VOXMERE_PROGRAM, VOXMERE_PROGRAM, flag.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    int stopProgram() {
        kill(program, SIGTERM);
        int status = 0;
        waitpid(program, &status, 0);
        program = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Waits until the program's log holds the text (a loaded machine may take long to load the
    // toolkit and open the sound stream).
    bool waitForLog(const std::string& text) {
        return eventually([&] { return read(start / "log.txt").find(text) != std::string::npos; });
    }

    // Once the toolbar has appeared (the window manager may give it the focus as it maps it),
    // makes sure the keys go to the window.
    void keepFocus(LoggingWindow& window) {
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        const bool toolbar = eventually([&] { return viewable(display, DefaultRootWindow(display), "Voxmere Voice"); });
        XCloseDisplay(display);
        ASSERT_TRUE(toolbar);
        int held = 0;  // the focus must stay put over several looks
        ASSERT_TRUE(eventually([&] { return window.focus() ? ++held >= 5 : (held = 0, false); }));
    }

    // Synthetic speech with a second of silence before it, so nothing is lost while the stream
    // starts, and some after it.
    fs::path speech(const std::string& words) {
        const fs::path file = root / "speech.wav";
        EXPECT_EQ(shell(fmt::format("espeak-ng -v en-us --stdout '{}' | sox -t wav - -r 16000 -c 1 -b 16 "
                                    "-e signed-integer {} pad 1.0 0.3",
                                    words, file.string())),
                  0);
        return file;
    }

    void speak(const fs::path& file) {
        EXPECT_EQ(shell(fmt::format("paplay --device={} {}", sink, file.string())), 0);
    }

    // Starts the program, says "hello" once (the test mode runs it as "open": the keys o, k and
    // Enter into a window of the test) and ends the program; its log is then start/log.txt.
    void sayHelloAndSeeItOpen() {
        LoggingWindow window;
        ASSERT_TRUE(window.ready());
        window.timeout_ = 30s;
        const fs::path hello = speech("hello");
        startProgram();
        ASSERT_TRUE(waitForLog("Microphone: started stream")) << read(start / "log.txt");
        keepFocus(window);

        speak(hello);
        const std::vector<unsigned long> typed{XK_o, XK_k, XK_Return};
        EXPECT_EQ(window.keysyms(typed.size()), typed);
        EXPECT_TRUE(waitForLog("WM_VOXMERE_APPEND_HISTORY: \n1. Recognizer ("));
        EXPECT_EQ(stopProgram(), 0);

        const std::string log = read(start / "log.txt");
        EXPECT_EQ(historyEntry(log, 1), "1. Recognizer (Nms): \"Open.\" -> Interpreter: [open]") << log;
    }

    std::string sink;
    fs::path root, data, start;
    pid_t program = -1;
};

}  // namespace voxmere::testing
