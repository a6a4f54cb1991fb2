/*
 * Runs the built program as a separate process and judges it from outside, by its exit code,
 * output, log file and toolbar window. Each test starts it in a fresh temporary directory, which
 * is where the log is expected. The long test prepares a data directory, waits for the log to say
 * the program is ready and, if a speech model is configured, closes the program through its
 * toolbar. The later checks depend on the earlier steps, so the vital ones are assertions that end
 * the test.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/utf16.h"
#include "settings/files.h"
#include "support/shipped_data.h"
#include "support/temporary_directory.h"
#include "support/windows_program.h"

namespace voxmere::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using support::Program;
using support::readText;

TEST(ProgramTest, AnUnknownFlagEndsWithTheUsageAndStatusTwo) {
    support::TemporaryDirectory directory;
    Program program(VOXMERE_PROGRAM, "-data_dir data -bogus", directory.path());
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.waitForExit(30s), 2u);
    const std::string output = program.output();
    EXPECT_NE(output.find("flag provided but not defined: -bogus"), std::string::npos) << output;
    EXPECT_NE(output.find("-data_dir"), std::string::npos) << output;
}

// Started with a data directory whose name is not ASCII, the program loads it and logs in its
// starting directory. (Console events cannot be sent under wine without a console; the handler
// has tests of its own.)
TEST(ProgramTest, StartsOnAUtf8DataDirectoryAndLogsInTheStartingDirectory) {
    support::TemporaryDirectory directory;
    // The name holds a space as well as characters outside ASCII, which is why the flag's value is
    // quoted on the command line below.
    const std::string dataDirectory = settings::fromPath(directory.path()) + "\\d\xC3\xA4t\xC3\xA4 \xE6\x97\xA5";
    fs::create_directories(settings::toPath(dataDirectory));
    // Copies the entries one by one, so that they land directly in the new directory and the
    // shipped data stays untouched.
    for (const auto& entry : fs::directory_iterator(VOXMERE_SHIPPED_DATA_DIR)) {
        fs::copy(entry.path(), settings::toPath(dataDirectory) / entry.path().filename(), fs::copy_options::recursive);
    }
#ifdef VOXMERE_TEST_VOSK_MODEL
    fs::copy(VOXMERE_TEST_VOSK_MODEL, settings::toPath(dataDirectory) / "models" / "vosk-model-small-en-us-0.15",
             fs::copy_options::recursive);
    // This works on the copied data directory, so it has to follow the copying.
    support::useVoskRecognizer(settings::toPath(dataDirectory));
#endif
    Program program(VOXMERE_PROGRAM, "-data_dir \"" + dataDirectory + "\"", directory.path());
    ASSERT_TRUE(program.started());

    const fs::path log = directory.path() / "log.txt";
    // One deadline covers both waiting for the log and, further down, waiting for the toolbar.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (readText(log).find("Ready\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        // The wait doubles as the pause between two looks at the log, and it ends the loop early
        // when the program has already exited.
        if (program.waitForExit(50ms) != STILL_ACTIVE) break;
    }
    const std::string started = readText(log);
    EXPECT_NE(started.find("Change working directory to data directory flag: " + dataDirectory + "\n"),
              std::string::npos)
        << started;
    ASSERT_NE(started.find("Ready\n"), std::string::npos) << started << program.output();

    // The program changes its working directory to the data directory, and the log must not move
    // there with it.
    EXPECT_FALSE(fs::exists(settings::toPath(dataDirectory) / "log.txt"));
    // The help pages went into the data directory of the non-ASCII name.
    EXPECT_TRUE(fs::exists(settings::toPath(dataDirectory + "\\help\\global.html")));

#ifndef VOXMERE_TEST_VOSK_MODEL
    // The skip returns from the test, so everything below runs only in builds with a speech model.
    GTEST_SKIP() << "without the speech engine the program ends after its start";
#endif
    // It runs with its toolbar until the toolbar's close button ends it in order.
    EXPECT_EQ(program.waitForExit(0ms), STILL_ACTIVE);
    HWND toolbar = nullptr;
    while (std::chrono::steady_clock::now() < deadline) {
        toolbar = FindWindowW(L"primaryWindowClass", L"Voxmere Voice");
        // The window can exist before it is shown, so the loop goes on until it is visible.
        if (toolbar != nullptr && IsWindowVisible(toolbar)) break;
        Sleep(50);
    }
    ASSERT_NE(toolbar, nullptr) << readText(log);
    HWND closeButton = GetDlgItem(toolbar, 104);
    ASSERT_NE(closeButton, nullptr);
    // This is the message a static control sends its parent when clicked: the control's id in the
    // low word, the notification code in the high word and the control's handle as the last
    // argument. Posting it returns at once, so the test does not wait inside the program's
    // handler.
    PostMessageW(toolbar, WM_COMMAND, MAKEWPARAM(104, STN_CLICKED), reinterpret_cast<LPARAM>(closeButton));
    EXPECT_EQ(program.waitForExit(30s), 0u) << readText(log);
    const std::string ended = readText(log);
    EXPECT_NE(ended.find("Win32: close button clicked\n"), std::string::npos) << ended;
    EXPECT_NE(ended.find("Win32: WM_DESTROY for primary window\n"), std::string::npos) << ended;
}

}  // namespace
}  // namespace voxmere::platform
