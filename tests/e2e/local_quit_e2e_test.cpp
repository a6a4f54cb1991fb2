// The real program ends whatever it was doing: a terminate request is answered within a second
// in each case of the table, and losing the X server ends it in order with any window open.
// Run under tests/support/with-pulseaudio and tests/support/with-xvfb; the display-loss test
// gives each run an X server of its own, which it takes away.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/eventually.h"
#include "support/private_display.h"
#include "support/program_under_test.h"
#include "support/x11_client.h"

namespace voxmere::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using support::eventually;
using support::writeText;

int mimic(const std::string& phrase) {
    const pid_t pid = fork();
    if (pid == 0) {
        execl(VOXMERE_MIMIC, VOXMERE_MIMIC, phrase.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The word, count times, separated by spaces.
std::string repeatedWords(const std::string& word, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i > 0 ? " " : "") + word;
    return text;
}

class Quit : public ::testing::Test, protected support::ProgramUnderTest {
protected:
    Quit() : ProgramUnderTest(VOXMERE_PROGRAM) {}

    void SetUp() override {
        writeText(data / "config" / "settings.yaml",
                  "microphoneThreshold: 1000\nutteranceGapMilliseconds: 500\nrecognizer: vosk\n"
                  "voskRecognizerConfig:\n  model: " VOXMERE_TEST_VOSK_MODEL "\n");
        writeText(data / "config" / "numbers.yaml", "numberWords:\n  - word: five\n    value: 5\n");
        writeText(data / "config" / "modes" / "global.yaml",
                  "name: global\ncommands:\n"
                  "  - name: setup open\n    functions:\n      - name: openSetup\n"
                  "  - name: guide open\n    functions:\n      - name: openMouseGuide\n        fixedArguments: [grid]\n"
                  "  - name: guide pick\n    functions:\n      - name: updateMouseGuide\n        utteranceArguments: 1\n");
        writeText(data / "help" / "home-template.html", "<html><body>Modes</body></html>\n");
        writeText(data / "help" / "mode-template.html", "<html><body>Mode</body></html>\n");
        fs::copy(fs::path(VOXMERE_DATA_DIR) / "images", data / "images", fs::copy_options::recursive);
    }
};

// A terminate request ends the program within a second, whatever it is busy with. Each case
// sets the scene, starts the program and waits for the moment it names in the log.
TEST_F(Quit, TerminateEndsWithinASecond) {
    const struct {
        const char* scene;
        std::function<void()> prepare;
        const char* moment;
        std::function<void()> act;
    } cases[] = {
        // Writing the toolbar's images must not wait for a reader of the FIFO.
        {"images/help.bmp is a FIFO", [&] { ASSERT_EQ(mkfifo((data / "images" / "help.bmp").c_str(), 0600), 0); },
         "Mimic: listening", [] {}},
        // Over four seconds of typing, at least.
        {"a dictation of 4000 characters is being typed", [] {}, "Interpreter processing words",
         [] { EXPECT_EQ(mimic(repeatedWords("dictation", 400)), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        fs::remove_all(data / "images");
        fs::copy(fs::path(VOXMERE_DATA_DIR) / "images", data / "images", fs::copy_options::recursive);
        c.prepare();
        startProgram();
        EXPECT_TRUE(waitForEndpoint()) << log();
        c.act();
        EXPECT_TRUE(logShows(c.moment)) << log();
        kill(pid, SIGTERM);
        const auto sent = std::chrono::steady_clock::now();
        int status = 0;
        const bool ended = eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(1));
        EXPECT_TRUE(ended) << "still running a second after SIGTERM\n" << log();
        if (ended) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
            EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(1));
        } else {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
}

// Losing the display ends the program like a quit request, saying why, whatever window it was
// drawing; a window manager makes the toolkit draw the most (frames, focus, exposures).
TEST_F(Quit, LosingTheDisplayEndsInOrderWhateverWindowIsOpen) {
    const struct {
        const char* shown;
        const char* phrase;  // what opens the window, if any
        const char* title;
    } cases[] = {
        {"the toolbar alone", nullptr, nullptr},
        {"the setup window", "setup open", "Voxmere Voice Setup"},
        {"the guide overlay", "guide open", "Voxmere Voice Guide"},
    };
    for (const auto& c : cases) {
        for (int run = 1; run <= 20; ++run) {
            // Every other run, a terminate request arrives together with the loss.
            const bool terminateToo = run % 2 == 0;
            SCOPED_TRACE(std::string(c.shown) + ", run " + std::to_string(run) +
                         (terminateToo ? ", with a terminate request" : ""));
            support::PrivateDisplay display(root, true);
            ASSERT_FALSE(display.name().empty()) << "Xvfb or its window manager did not start";
            startProgram(display.name());
            ASSERT_TRUE(waitForEndpoint());
            ASSERT_TRUE(logShows("WM_TIMER for primary window show")) << log();
            if (c.phrase) {
                ASSERT_EQ(mimic(c.phrase), 0);
                support::XClient x(display.name());
                ASSERT_TRUE(eventually([&] { return x.findViewable(c.title) != 0; })) << c.title << " not shown";
            }
            // Something to draw while the server goes.
            EXPECT_EQ(mimic("hello there"), 0);
            EXPECT_EQ(mimic("guide pick five"), 0);
            display.stop([&] {
                if (terminateToo) kill(pid, SIGTERM);
            });
            ASSERT_EQ(programStatus(std::chrono::seconds(20)), 0) << log();

            const std::string text = log();
            if (!terminateToo) {
                EXPECT_NE(text.find("X11: SYSTEM ERROR: lost the connection to the X server"), std::string::npos)
                    << text;
            }
            EXPECT_NE(text.find("Received quit request"), std::string::npos) << text;
            EXPECT_NE(text.find("\nDone\n"), std::string::npos) << text;
        }
    }
}

}  // namespace
}  // namespace voxmere::testing
