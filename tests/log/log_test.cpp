/*
 * Checks the log from its public calls to its two outputs: a test opens it with Initialize, writes
 * lines through Info or Verbose, and compares the text in log.txt with the captured standard
 * output. The fixture gives each test an empty working directory and calls Terminate afterwards,
 * so a test may leave the log open. A capture has to begin before the lines it should see are
 * written.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "log/log.h"
#include "log_fixture.h"

namespace voxmere::log {
namespace {

namespace fs = std::filesystem;

TEST_F(LogTest, WritesEachLineToTheFileAtOnceAndUnchanged) {
    ASSERT_FALSE(Initialize(false).has_value());
    testing::internal::CaptureStdout();
    // The percent signs, one in the format and one in the argument "100%d", must come through
    // literally: text that looks like a printf conversion has no meaning to the log.
    Info("Microphone: level {}% of {}", 50, "100%d");
    Info("Interpreter processing words: {}", list(std::vector<std::string>{"a", "b"}));
    const std::string expected = "Microphone: level 50% of 100%d\nInterpreter processing words: [a b]\n";
    // The file is read while the log is still open, so a line held back in a buffer until
    // Terminate would be missing here.
    EXPECT_EQ(fileText(), expected) << "lines must reach the file before the log is closed";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
}

TEST_F(LogTest, VerboseLinesOnlyWithTheFlag) {
    ASSERT_FALSE(Initialize(false).has_value());
    Verbose("hidden {}", 1);
    Info("shown");
    // Initialize is called again without a Terminate between; it starts the file afresh, so
    // "shown" from the first opening is gone from the expected text.
    ASSERT_FALSE(Initialize(true).has_value());
    Verbose("now {}", "shown");
    EXPECT_EQ(fileText(), "now shown\n");
}

// Phrases, recognizer text and file names come from outside: their control bytes and broken
// UTF-8 must not reach a terminal or the file raw, while ordinary lines stay exactly as written.
TEST_F(LogTest, ControlBytesAndInvalidUtf8AreEscaped) {
    const struct {
        std::string text, written;
    } cases[] = {
        {std::string("Mimic: received nul\0byte", 24), "Mimic: received nul\\x00byte"},
        {"Interpreter: \x1b[2J\x1b]0;owned\x07 typed", "Interpreter: \\x1b[2J\\x1b]0;owned\\a typed"},
        {"file \x9b\xc2\x9b" "31m.yaml", "file \\x9b\\u009b31m.yaml"},
        {"bad \xff\xc0\xaf cut \xe2\x82", "bad \\xff\\xc0\\xaf cut \\xe2\\x82"},
        {"over\rwritten del\x7f", "over\\rwritten del\\x7f"},
        // Kept: tab, line breaks inside the text, a system message's CR LF, any valid character.
        {"UI: WM_VOXMERE_APPEND_HISTORY: \n3. Mimic: \"na\xc3\xafve \xe2\x82\xac\" -> \tdone",
         "UI: WM_VOXMERE_APPEND_HISTORY: \n3. Mimic: \"na\xc3\xafve \xe2\x82\xac\" -> \tdone"},
        {"Win32: SYSTEM ERROR: open: Access is denied.\r\n", "Win32: SYSTEM ERROR: open: Access is denied.\r\n"},
        {"level 100% of {}", "level 100% of {}"},
    };
    // Verbose on, so that both ways into the log are checked.
    ASSERT_FALSE(Initialize(true).has_value());
    testing::internal::CaptureStdout();
    std::string expected;
    for (const auto& c : cases) {
        // The text is passed as an argument, not as the format, so the braces in "level 100% of
        // {}" are data and stay as they are.
        Info("{}", c.text);
        Verbose("{}", c.text);
        // Each case is expected twice, once from Info and once from Verbose, and each call adds
        // one line feed, even after a text that already ends in CR LF.
        expected += c.written + "\n" + c.written + "\n";
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
    EXPECT_EQ(fileText(), expected);
}

TEST_F(LogTest, EachStartTruncatesTheFile) {
    ASSERT_FALSE(Initialize(false).has_value());
    Info("first run");
    Terminate();
    ASSERT_FALSE(Initialize(false).has_value());
    Info("second run");
    EXPECT_EQ(fileText(), "second run\n");
}

TEST_F(LogTest, AfterTerminateLinesGoToStandardOutputOnly) {
    ASSERT_FALSE(Initialize(false).has_value());
    Terminate();
    testing::internal::CaptureStdout();
    Info("late line");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "late line\n");
    // The file was created by Initialize and stays empty, so the late line did not reopen it.
    EXPECT_EQ(fileText(), "");
}

TEST_F(LogTest, StandardOutputCanBeSwitchedOffWhileTheFileKeepsEveryLine) {
    ASSERT_FALSE(Initialize(false).has_value());
    testing::internal::CaptureStdout();
    // The switch affects standard output alone: the quiet line is missing from the capture but
    // present in the file.
    setStandardOutput(false);
    Info("quiet line");
    setStandardOutput(true);
    Info("loud line");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "loud line\n");
    EXPECT_EQ(fileText(), "quiet line\nloud line\n");
}

TEST_F(LogTest, AFailedOpenIsReportedAndLoggingGoesOn) {
    // Taking the name log.txt with a directory makes the open fail without relying on file
    // permissions, which root would pass.
    fs::create_directory("log.txt");  // a directory cannot be opened as the log file, even by root
    const MaybeError error = Initialize(false);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->message().rfind("Failed to open log file: ", 0), 0u) << error->message();
    EXPECT_EQ(error->message().back(), '\n');
    testing::internal::CaptureStdout();
    Info("still logging");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "still logging\n");
}

TEST_F(LogTest, LinesFromManyThreadsNeverInterleave) {
    ASSERT_FALSE(Initialize(false).has_value());
    testing::internal::CaptureStdout();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            // The 100 trailing x characters make a line long enough that a write done in pieces
            // would show as a damaged start or end.
            for (int i = 0; i < 200; ++i) Info("thread {} line {} {}", t, i, std::string(100, 'x'));
        });
    }
    for (auto& thread : threads) thread.join();
    // Ends the capture and drops its text; the check below reads the file.
    testing::internal::GetCapturedStdout();
    std::istringstream lines(fileText());
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        EXPECT_EQ(line.rfind("thread ", 0), 0u);
        EXPECT_EQ(line.substr(line.size() - 100), std::string(100, 'x'));
    }
    // Four threads with 200 lines each give 800; a lost line or a stray line break would change
    // the count.
    EXPECT_EQ(count, 800);
}

}  // namespace
}  // namespace voxmere::log
