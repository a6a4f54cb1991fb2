/*
 * Runs the setters of `dynamic` against a real settings.yaml in a temporary directory and checks
 * their answer, the value in use afterwards and the text left in the file. Each test starts from
 * the same file text and an object built with the matching numbers; a test that needs another
 * start writes the file and emplaces the object again. Two rules run through the cases: a failed
 * write keeps the old value, and a value equal to the current one succeeds without touching the
 * file. The last test calls the setters from several threads at once.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "settings/dynamic.h"
#include "dynamic_answer.h"
#include "temp_directory.h"

namespace voxmere::settings {
namespace {

namespace fs = std::filesystem;
using testing::TempDirectoryTest;

// The trailing comment, the unrelated lines and the indented second microphoneThreshold are there
// to show what a rewrite must leave alone.
const std::string settingsText =
    "# comment at the top\n"
    "recognizer: vosk\n"
    "microphoneThreshold: 1000 # the level\n"
    "utteranceGapMilliseconds: 500\n"
    "  microphoneThreshold: 5\n";

class DynamicValues : public TempDirectoryTest {
protected:
    void SetUp() override {
        TempDirectoryTest::SetUp();
        write("config/settings.yaml", settingsText);
        // The numbers repeat those in settingsText by hand. If one side changes, the other must
        // follow, or the "unchanged" cases no longer start from the value in the file.
        dynamic.emplace(1000, 500);
    }
};

// One row of an answer table: the input, the expected answer and the value expected in use once
// the setter has returned.
struct Answer {
    std::string text;
    bool success;
    std::string message;
    std::int64_t value;  // in use afterwards
};

// The rows share one object, so their order matters: "+800" moves the value to 800, and "0800"
// then parses to the same 800 and counts as unchanged. The last row is the largest std::int64_t,
// while the 20-digit row does not fit and is answered like any other text that is not a number.
TEST_F(DynamicValues, ThresholdAnswers) {
    for (const Answer& a : {Answer{"", false, "Threshold is empty", 1000},
                            Answer{"abc", false, "Threshold is not a number.", 1000},
                            Answer{"12x", false, "Threshold is not a number.", 1000},
                            Answer{" 800", false, "Threshold is not a number.", 1000},
                            Answer{"+-800", false, "Threshold is not a number.", 1000},
                            Answer{"1.5", false, "Threshold is not a number.", 1000},
                            Answer{"99999999999999999999", false, "Threshold is not a number.", 1000},
                            Answer{"0", false, "Threshold must be positive.", 1000},
                            Answer{"-5", false, "Threshold must be positive.", 1000},
                            Answer{"1000", true, "Threshold unchanged.", 1000},
                            Answer{"+800", true, "Threshold updated.", 800},
                            Answer{"0800", true, "Threshold unchanged.", 800},
                            Answer{"9223372036854775807", true, "Threshold updated.", 9223372036854775807}}) {
        SCOPED_TRACE(a.text);
        EXPECT_EQ(testing::answer(dynamic->setThreshold(a.text)), std::make_pair(a.success, a.message));
        EXPECT_EQ(dynamic->threshold(), a.value);
        // The gap must not move when only the threshold is set.
        EXPECT_EQ(dynamic->gap(), 500);
    }
}

// Starts at 400, below the minimum of 500, which the constructor accepts because only the setter
// checks the range. 450 breaks both the minimum and the multiple rule and is answered with the
// minimum, so the range is checked first; 550 is in range and fails only on the multiple of 100.
TEST_F(DynamicValues, GapAnswers) {
    write("config/settings.yaml", "utteranceGapMilliseconds: 400\n");
    dynamic.emplace(1000, 400);
    for (const Answer& a : {Answer{"", false, "Gap is empty", 400}, Answer{"x", false, "Gap is not a number.", 400},
                            Answer{"450", false, "Gap minimum is 500.", 400},
                            Answer{"-700", false, "Gap minimum is 500.", 400},
                            Answer{"2100", false, "Gap maximum is 2000.", 400},
                            Answer{"550", false, "Gap must be a multiple of 100.", 400},
                            Answer{"0500", true, "Gap updated.", 500}, Answer{"500", true, "Gap unchanged.", 500},
                            Answer{"2000", true, "Gap updated.", 2000}}) {
        SCOPED_TRACE(a.text);
        EXPECT_EQ(testing::answer(dynamic->setGap(a.text)), std::make_pair(a.success, a.message));
        EXPECT_EQ(dynamic->gap(), a.value);
        EXPECT_EQ(dynamic->threshold(), 1000);
    }
    // Refused and unchanged rows leave no trace: the file holds the last accepted value.
    EXPECT_EQ(read("config/settings.yaml"), "utteranceGapMilliseconds: 2000\n");
}

TEST_F(DynamicValues, RewritesOnlyTheNumberOfTheLineAtTheStartOfALine) {
    // ASSERT, because the file comparison below means nothing unless both updates went through.
    ASSERT_EQ(testing::answer(dynamic->setThreshold("900")), std::make_pair(true, std::string("Threshold updated.")));
    ASSERT_EQ(testing::answer(dynamic->setGap("700")), std::make_pair(true, std::string("Gap updated.")));
    EXPECT_EQ(read("config/settings.yaml"),
              "# comment at the top\n"
              "recognizer: vosk\n"
              "microphoneThreshold: 900 # the level\n"
              "utteranceGapMilliseconds: 700\n"
              "  microphoneThreshold: 5\n");
}

// The old numbers have one and two digits and the new one three, so the text after each match has
// to shift rather than be overwritten in place.
TEST_F(DynamicValues, EveryMatchingLineIsRewritten) {
    write("config/settings.yaml", "microphoneThreshold: 1\nx: y\nmicrophoneThreshold: 22\n");
    ASSERT_TRUE(dynamic->setThreshold("300"));
    EXPECT_EQ(read("config/settings.yaml"), "microphoneThreshold: 300\nx: y\nmicrophoneThreshold: 300\n");
}

// A threshold or gap line matches only with an unquoted key and a space after the colon. Here one
// line lacks the space and the other quotes its key, so the file stays as it is, yet the setters
// succeed and use the value. The startAtLogin line is treated differently: it matches without the
// space and is added when absent.
TEST_F(DynamicValues, WithoutAMatchingLineTheValueIsStillUsed) {
    const std::string text = "microphoneThreshold:800\n\"utteranceGapMilliseconds\": 600\n";
    write("config/settings.yaml", text);
    EXPECT_EQ(testing::answer(dynamic->setThreshold("900")), std::make_pair(true, std::string("Threshold updated.")));
    EXPECT_EQ(testing::answer(dynamic->setGap("900")), std::make_pair(true, std::string("Gap updated.")));
    EXPECT_EQ(dynamic->threshold(), 900);
    EXPECT_EQ(dynamic->gap(), 900);
    EXPECT_EQ(read("config/settings.yaml"), text);
}

TEST_F(DynamicValues, UnchangedValuesDoNotTouchTheFile) {
    // With the file gone any attempt to write would fail, so a successful answer proves that the
    // comparison with the current value comes first.
    fs::remove(root() / "config/settings.yaml");
    EXPECT_EQ(testing::answer(dynamic->setThreshold("1000")), std::make_pair(true, std::string("Threshold unchanged.")));
    EXPECT_EQ(testing::answer(dynamic->setGap("500")), std::make_pair(true, std::string("Gap unchanged.")));
    EXPECT_FALSE(fs::exists(root() / "config/settings.yaml"));
}

// The value in use may change only after the file has been updated; otherwise these checks would
// see 900 after a failed update.
TEST_F(DynamicValues, AMissingFileFailsAndKeepsTheOldValue) {
    fs::remove(root() / "config/settings.yaml");
    EXPECT_EQ(testing::answer(dynamic->setThreshold("900")), std::make_pair(false, std::string("ERROR: Threshold update failed.")));
    EXPECT_EQ(testing::answer(dynamic->setGap("900")), std::make_pair(false, std::string("ERROR: Gap update failed.")));
    EXPECT_EQ(dynamic->threshold(), 1000);
    EXPECT_EQ(dynamic->gap(), 500);
}

TEST_F(DynamicValues, AReadOnlyFileFailsAndStaysAsItWas) {
    const fs::path file = root() / "config/settings.yaml";
    // Replacing a file by renaming another over it needs write permission on the directory, not on
    // the file, on POSIX systems. The setters must therefore respect the file's own read-only
    // mode, or the update would succeed here.
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::replace);
    EXPECT_EQ(testing::answer(dynamic->setThreshold("900")), std::make_pair(false, std::string("ERROR: Threshold update failed.")));
    EXPECT_EQ(testing::answer(dynamic->setGap("900")), std::make_pair(false, std::string("ERROR: Gap update failed.")));
    EXPECT_EQ(dynamic->threshold(), 1000);
    EXPECT_EQ(dynamic->gap(), 500);
    EXPECT_EQ(read("config/settings.yaml"), settingsText);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_FALSE(fs::exists(root() / "config/settings.yaml.tmp"));
}

// A rewrite that goes through a new file would give it default permissions unless the old ones are
// carried over.
TEST_F(DynamicValues, TheRewriteKeepsPermissionsAndLeavesNoTemporaryFile) {
    const fs::path file = root() / "config/settings.yaml";
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(file, mode, fs::perm_options::replace);
    // As far as the file system keeps them: Windows knows only whether a file is read-only.
    const fs::perms kept = fs::status(file).permissions() & fs::perms::all;
    ASSERT_TRUE(dynamic->setThreshold("900"));
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, kept);
    // settings.yaml is the only entry expected in config, so a leftover of any name makes the
    // count 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(root() / "config"), fs::directory_iterator()), 1);
}

TEST_F(DynamicValues, StartAtLoginRewritesItsLineOrAddsIt) {
    struct Case {
        std::string before;
        bool enabled;
        std::string after;
    };
    // Covers a line with a trailing comment, one without a space, an indented key that does not
    // count, a last line without a newline, which must be ended before the new line is added, and
    // an empty file.
    for (const Case& c : {Case{"startAtLogin: false # at login\nx: 1\n", true, "startAtLogin: true # at login\nx: 1\n"},
                          Case{"startAtLogin:no\n", true, "startAtLogin: true\n"},
                          // Files from before the check box have no line: it is added at the end.
                          Case{"x: 1\n  startAtLogin: false\n", true, "x: 1\n  startAtLogin: false\nstartAtLogin: true\n"},
                          Case{"x: 1", true, "x: 1\nstartAtLogin: true\n"},
                          Case{"", true, "startAtLogin: true\n"}}) {
        SCOPED_TRACE(c.before);
        write("config/settings.yaml", c.before);
        // Starts from the opposite value, so that each case is a real change and is not answered
        // as unchanged.
        dynamic.emplace(1000, 500, !c.enabled);
        EXPECT_EQ(testing::answer(dynamic->setStartAtLogin(c.enabled)), std::make_pair(true, std::string("Start at login updated.")));
        EXPECT_EQ(dynamic->startAtLogin(), c.enabled);
        EXPECT_EQ(read("config/settings.yaml"), c.after);
    }
    // Off again: the line is rewritten, and an unchanged value says nothing and leaves the file.
    ASSERT_TRUE(dynamic->setStartAtLogin(false));
    // Carries on from the last case, which left the value true and the file with just that line.
    EXPECT_EQ(read("config/settings.yaml"), "startAtLogin: false\n");
    fs::remove(root() / "config/settings.yaml");
    EXPECT_EQ(testing::answer(dynamic->setStartAtLogin(false)), std::make_pair(true, std::string()));
    EXPECT_FALSE(fs::exists(root() / "config/settings.yaml"));
}

// SetUp passes no third argument, so the object starts with start at login off, and it must still
// be off after the failure.
TEST_F(DynamicValues, StartAtLoginThatCannotBeWrittenKeepsTheOldValue) {
    fs::remove(root() / "config/settings.yaml");
    EXPECT_EQ(testing::answer(dynamic->setStartAtLogin(true)),
              std::make_pair(false, std::string("ERROR: Start at login update failed.")));
    EXPECT_FALSE(dynamic->startAtLogin());
}

TEST_F(DynamicValues, ConcurrentSaversNeverInterleave) {
    std::vector<std::thread> savers;
    for (int i = 0; i < 4; ++i) {
        savers.emplace_back([this, i] {
            for (int j = 0; j < 10; ++j) {
                // The threads write separate ranges, 100 to 109 up to 130 to 139, and the gaps run
                // from 500 to 1400 in steps of 100, so each input is valid. For i = 3 and j = 9
                // they are 139 and 700.
                dynamic->setThreshold(std::to_string(100 + i * 10 + j));
                dynamic->setGap(std::to_string(500 + 100 * ((i + j) % 10)));
                // The result is dropped; the call only puts a reader alongside the writers.
                dynamic->threshold();
            }
        });
    }
    for (std::thread& saver : savers) saver.join();
    const std::string text = read("config/settings.yaml");
    // Which thread saves last is open, so the test compares the file with the value in use. They
    // agree only if writing the file and storing the value happen as one step. The text after the
    // number stops a shorter number from matching the start of a longer one.
    EXPECT_NE(text.find("microphoneThreshold: " + std::to_string(dynamic->threshold()) + " # the level\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("utteranceGapMilliseconds: " + std::to_string(dynamic->gap()) + "\n"), std::string::npos)
        << text;
}

}  // namespace
}  // namespace voxmere::settings
