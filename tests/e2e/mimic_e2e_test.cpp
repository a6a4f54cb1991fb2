// The real program on a private X display, driven by voxmere-mimic instead of a microphone.
// Run under tests/support/with-xvfb.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "support/x11_logging_window.h"

namespace voxmere::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

std::string read(const fs::path& path) {
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

// Runs the program with the arguments in the directory and environment of the test; returns
// its exit status.
int run(const std::vector<std::string>& arguments) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<unsigned long> keysymsOf(const std::string& ascii) {
    std::vector<unsigned long> out;
    for (char c : ascii) out.push_back(static_cast<unsigned char>(c));
    return out;
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under with-xvfb)";
        root = fs::temp_directory_path() / ("voxmere-e2e-" + std::to_string(getpid()));
        fs::remove_all(root);
        data = root / "data";
        write(data / "config" / "settings.yaml",
              "microphoneThreshold: 1000\nutteranceGapMilliseconds: 500\nrecognizer: vosk\n"
              "voskRecognizerConfig:\n  model: " VOXMERE_TEST_VOSK_MODEL "\nargumentCompletion: done\n"
              "caseChangeUpper: upper\ncaseChangeLower: lower\ntitleSkip: [the]\n");
        write(data / "config" / "numbers.yaml",
              "numberWords:\n  - word: one\n    value: 1\n    alternates: ['1']\n"
              "  - word: two\n    value: 2\n    alternates: ['2']\n"
              "  - word: three\n    value: 3\n    alternates: ['3']\n");
        write(data / "config" / "modes" / "global.yaml",
              "name: global\ncommands:\n"
              "  - name: new line\n    functions:\n      - name: keyPress\n        fixedArguments: [enter]\n"
              "  - name: snake\n    functions:\n      - name: snake\n        utteranceArguments: 100\n"
              "  - name: capitals\n    functions:\n      - name: autoCapitalization\n        utteranceArguments: 1\n"
              "  - name: broken\n    functions:\n      - name: openMouseGuide\n        fixedArguments: [circle]\n"
              "  - name: guide open\n    functions:\n      - name: openMouseGuide\n        fixedArguments: [grid, left]\n"
              "  - name: guide pick\n    functions:\n      - name: updateMouseGuide\n        utteranceArguments: 1\n"
              "  - name: guide close\n    functions:\n      - name: closeMouseGuide\n");
        write(data / "help" / "home-template.html", "<html><body>Modes</body></html>\n");
        write(data / "help" / "mode-template.html", "<html><body>Mode</body></html>\n");
        // The toolbar needs its images.
        fs::copy(fs::path(VOXMERE_DATA_DIR) / "images", data / "images", fs::copy_options::recursive);
        start = root / "start";
        fs::create_directories(start);
        runtime = root / "runtime";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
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
            const std::string flag = "--data_dir=" + data.string();
            execl(VOXMERE_PROGRAM, VOXMERE_PROGRAM, flag.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    int mimic(const std::string& phrase) { return run({VOXMERE_MIMIC, phrase}); }

    // Waits until the program's endpoint answers.
    bool waitForEndpoint() {
        for (int i = 0; i < 200; ++i) {
            if (fs::exists(runtime / "voxmere" / "mimic.sock")) return true;
            std::this_thread::sleep_for(25ms);
        }
        return false;
    }

    int stopProgram() {
        kill(program, SIGTERM);
        int status = 0;
        waitpid(program, &status, 0);
        program = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path root, data, start, runtime;
    pid_t program = -1;
};

TEST_F(EndToEnd, DictationThroughMimic) {
    LoggingWindow window;
    ASSERT_TRUE(window.ready());
    startProgram();
    ASSERT_TRUE(waitForEndpoint());

    EXPECT_EQ(mimic("Hello, World."), 0);
    EXPECT_EQ(window.keysyms(11), keysymsOf("hello world"));
    EXPECT_EQ(mimic(std::string(4097, 'a')), 2);
    EXPECT_EQ(mimic("bad \xff"), 2);

    EXPECT_EQ(stopProgram(), 0);
    EXPECT_EQ(mimic("anyone there"), 1);

    const std::string log = read(start / "log.txt");
    EXPECT_NE(log.find("Mimic: received \"Hello, World.\""), std::string::npos) << log;
    EXPECT_NE(log.find("Interpreter processing words: [Hello World]"), std::string::npos) << log;
    EXPECT_NE(log.find("Interpreter received quit signal"), std::string::npos) << log;
}

TEST_F(EndToEnd, CommandsFromModeFiles) {
    LoggingWindow window;
    ASSERT_TRUE(window.ready());
    startProgram();
    ASSERT_TRUE(waitForEndpoint());

    EXPECT_EQ(mimic("one new line two"), 0);
    EXPECT_EQ(window.keysyms(4), (std::vector<unsigned long>{XK_o, XK_n, XK_e, XK_Return}));
    EXPECT_EQ(window.keysyms(3), keysymsOf("two"));
    EXPECT_EQ(mimic("snake upper big thing done"), 0);
    EXPECT_EQ(window.keysyms(9), keysymsOf("BIG_THING"));
    EXPECT_EQ(mimic("capitals on Mixed"), 0);
    EXPECT_EQ(window.keysyms(5), keysymsOf("Mixed"));
    EXPECT_EQ(mimic("broken"), 0);
    EXPECT_EQ(stopProgram(), 0);

    const std::string log = read(start / "log.txt");
    EXPECT_NE(log.find("Calling command: new line"), std::string::npos) << log;
    EXPECT_NE(log.find("Calling command: broken"), std::string::npos) << log;
}

TEST_F(EndToEnd, GuideGridClick) {
    LoggingWindow window;
    ASSERT_TRUE(window.ready());
    startProgram();
    ASSERT_TRUE(waitForEndpoint());

    // On the 1920 x 1080 screen cell 3 of the grid is the top-right ninth, centred at (1600, 180).
    EXPECT_EQ(mimic("guide open"), 0);
    EXPECT_EQ(mimic("guide pick three"), 0);
    EXPECT_EQ(mimic("guide close"), 0);
    // The click comes after the overlay is hidden, so the window beneath receives it.
    window.timeout_ = std::chrono::milliseconds(5000);
    EXPECT_EQ(window.buttons(1), (std::vector<unsigned long>{1}));
    EXPECT_EQ(window.pointer(), (std::pair<int, int>{1600, 180}));
    EXPECT_EQ(stopProgram(), 0);

    const std::string log = read(start / "log.txt");
    EXPECT_NE(log.find("Interpreter: setting guide window close action: left"), std::string::npos) << log;
    EXPECT_NE(log.find("UI: guide window closed"), std::string::npos) << log;
    EXPECT_EQ(log.find("Interpreter timeout while waiting for guide window to close"), std::string::npos) << log;
}

TEST_F(EndToEnd, DefaultDataDirectory) {
    // The program writes help pages and images into its data directory: work on a copy.
    data = root / "default";
    fs::copy(VOXMERE_DATA_DIR, data, fs::copy_options::recursive);
    // The tiny test model stands in where the default settings expect a Vosk model.
    fs::copy(VOXMERE_TEST_VOSK_MODEL, data / "models" / "vosk-model-small-en-us-0.15", fs::copy_options::recursive);
    LoggingWindow window;
    ASSERT_TRUE(window.ready());
    startProgram();
    ASSERT_TRUE(waitForEndpoint());

    EXPECT_EQ(mimic("Hello there."), 0);
    EXPECT_EQ(window.keysyms(11), keysymsOf("hello there"));
    EXPECT_EQ(mimic("snake big thing"), 0);
    EXPECT_EQ(window.keysyms(9), keysymsOf("big_thing"));
    EXPECT_EQ(mimic("mouse go five hundred by three hundred"), 0);
    EXPECT_EQ(mimic("click"), 0);
    EXPECT_EQ(window.buttons(1), (std::vector<unsigned long>{1}));
    EXPECT_EQ(window.pointer(), (std::pair<int, int>{500, 300}));
    // A bad command leaves the program running.
    EXPECT_EQ(mimic("mode on no such mode"), 0);
    EXPECT_EQ(mimic("still here"), 0);
    EXPECT_EQ(window.keysyms(10), keysymsOf("still here"));
    EXPECT_EQ(stopProgram(), 0);

    const std::string log = read(start / "log.txt");
    EXPECT_NE(log.find("Calling command: mouse go"), std::string::npos) << log;
    EXPECT_NE(log.find("Interpreter processing words: [still here]"), std::string::npos) << log;
}

}  // namespace
}  // namespace voxmere::testing
