/*
 * Checks how the program finds its data directory, reads the main and number settings, and runs
 * the whole start through Initialize. The fixture makes a fresh temporary directory the working
 * directory, so relative names such as config/settings.yaml lead into it, and puts the old one
 * back afterwards. Tests write files, run one loading step, then look at the returned error, the
 * fixture's loaded record and the working directory. A MaybeError that holds nothing means
 * success, which is why success is asserted with ASSERT_FALSE.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "log/log.h"
#include "settings/discovery.h"
#include "settings/dynamic.h"
#include "settings/files.h"
#include "settings/platform.h"
#include "settings/settings.h"
#include "temp_directory.h"

namespace voxmere::settings {
namespace {

namespace fs = std::filesystem;
using testing::TempDirectoryTest;

// The smallest file these tests use; the threshold cases append their own lines to it, so it must
// end with a line break.
const std::string minimalSettings = "recognizer: vosk\n";

using Discovery = TempDirectoryTest;

TEST_F(Discovery, DataDirectoryFlagWithTheSettingsFile) {
    write("data/config/settings.yaml", minimalSettings);
    ASSERT_FALSE(findDataDirectory((root() / "data").string()));
    // Success is more than a missing error: the search also makes the data directory the working
    // directory.
    EXPECT_EQ(fs::current_path(), root() / "data");
}

TEST_F(Discovery, DataDirectoryFlagWithoutTheSettingsFileFailsEvenWhenTheWorkingDirectoryHasOne) {
    write("config/settings.yaml", minimalSettings);
    fs::create_directories(root() / "empty");
    // A given flag is binding. The valid file in the working directory is not used as a fallback,
    // and the message repeats the flag as it was typed.
    const MaybeError error = findDataDirectory("empty");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(),
              "Settings file " + testing::native("config/settings.yaml") + " does not exist in data directory empty");
}

TEST_F(Discovery, DataDirectoryThatCannotBeEntered) {
    const MaybeError error = findDataDirectory("missing");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), "Could not change to data directory missing: chdir missing: no such file or directory");
    // A directory that cannot be entered leaves the working directory where it was.
    EXPECT_EQ(fs::current_path(), root());
}

TEST_F(Discovery, WorkingDirectoryWithTheSettingsFileStays) {
    write("config/settings.yaml", minimalSettings);
    // An empty string stands for a flag that was not given.
    ASSERT_FALSE(findDataDirectory(""));
    EXPECT_EQ(fs::current_path(), root());
}

TEST_F(Discovery, ExecutableDirectoryIsTriedLast) {
    const Result<std::string> executable = executableDirectory();
    ASSERT_TRUE(executable) << executable.error().message();
    // The test program's directory holds no settings file.
    const MaybeError error = findDataDirectory("");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), "Could not find settings file");
    // The search moves into the executable's directory before it looks there and stays there when
    // it finds nothing. The fixture's TearDown brings the old working directory back.
    EXPECT_EQ(fs::current_path(), fs::path(*executable));
}

TEST_F(Discovery, AFailingExistenceCheckIsReported) {
    // A link to itself can be neither found nor ruled out.
    std::error_code linkError;
    // The target is relative to the link's own directory, so root()/config points to itself. The
    // error code overload lets a system that refuses links skip the test instead of throwing.
    fs::create_directory_symlink("config", root() / "config", linkError);
    if (linkError) GTEST_SKIP() << "no symbolic links here: " << linkError.message();
    // Covers both ways in: with the flag, and with the search that starts in the working
    // directory. The first pass enters root(), where the second one needs to be. In both, the
    // failed check ends the search with its own message instead of counting as a missing file.
    for (const std::string& flag : {root().string(), std::string()}) {
        const MaybeError error = findDataDirectory(flag);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message(),
                  "Could not check for existence of settings file: stat " + testing::native("config/settings.yaml") +
                      ": too many levels of symbolic links");
    }
}

TEST(Platform, NamesTheOperatingSystemAndTheExecutable) {
    EXPECT_STREQ(OperatingSystem, VOXMERE_OPERATING_SYSTEM);
    const Result<std::string> directory = executableDirectory();
    ASSERT_TRUE(directory) << directory.error().message();
    // The directory is right if the running test program itself lies in it.
    EXPECT_TRUE(fs::exists(fs::path(*directory) / VOXMERE_TEST_PROGRAM_NAME));
}

using ExistsCheck = TempDirectoryTest;

TEST_F(ExistsCheck, TellsFoundAndMissing) {
    write("present", "x");
    // The result has three outcomes: found, missing, or an error when the check itself fails. A
    // missing file is a valid answer of false, so the result must be checked before its value is
    // read.
    const Result<bool> present = exists("present");
    ASSERT_TRUE(present) << present.error().message();
    EXPECT_TRUE(*present);
    const Result<bool> absent = exists("absent");
    ASSERT_TRUE(absent) << absent.error().message();
    EXPECT_FALSE(*absent);
}

using MainSettings = TempDirectoryTest;

TEST_F(MainSettings, ThresholdAndGapRules) {
    struct Case {
        std::string lines;
        std::int64_t threshold;
        std::int64_t gap;
    };
    // A threshold of zero or less, or none at all, becomes 1000, while 1 is kept. The gap is cut
    // to whole hundreds toward zero: 1250 becomes 1200, 50 becomes 0, and -250 becomes -200 rather
    // than -300.
    for (const Case& c : {Case{"", 1000, 0}, Case{"microphoneThreshold: 0\n", 1000, 0},
                          Case{"microphoneThreshold: -5\n", 1000, 0}, Case{"microphoneThreshold: 1\n", 1, 0},
                          Case{"utteranceGapMilliseconds: 1250\n", 1000, 1200},
                          Case{"utteranceGapMilliseconds: 250\n", 1000, 200},
                          Case{"utteranceGapMilliseconds: 50\n", 1000, 0},
                          Case{"utteranceGapMilliseconds: -250\n", 1000, -200},
                          Case{"utteranceGapMilliseconds: 3000\nmicrophoneThreshold: 7\n", 7, 3000}}) {
        SCOPED_TRACE(c.lines);
        write("config/settings.yaml", minimalSettings + c.lines);
        // readMain replaces the whole record on success, so no value from the previous case is
        // left in it.
        ASSERT_FALSE(readMain());
        EXPECT_EQ(loaded.MicrophoneThreshold, c.threshold);
        EXPECT_EQ(loaded.UtteranceGapMilliseconds, c.gap);
    }
}

TEST_F(MainSettings, NumbersAndModesSectionsHaveNoEffect) {
    write("config/settings.yaml",
          "recognizer: vosk\nnumericInterpretation:\n  signWords: [{word: plus, value: 1}]\nmodes:\n  - name: global\n");
    // Both sections are valid YAML and decode without an error, but the main file is not where
    // numbers and modes come from, so their contents are dropped.
    ASSERT_FALSE(readMain());
    EXPECT_EQ(loaded.Recognizer, "vosk");
    EXPECT_TRUE(loaded.NumericInterpretation.SignWords.empty());
    EXPECT_TRUE(loaded.Modes.empty());
}

TEST_F(MainSettings, ReadAndDecodeErrorsArePassedOnUnchanged) {
    // Nothing has been written yet, so the first read fails on opening the file; the second fails
    // on decoding it.
    MaybeError error = readMain();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), "open " + testing::native("config/settings.yaml") + ": no such file or directory");
    write("config/settings.yaml", "recognizer: vosk\nmicrophoneThreshold: loud\n");
    error = readMain();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), "yaml: line 2: cannot unmarshal !!str `loud` into int");
}

using NumberSettings = TempDirectoryTest;

TEST_F(NumberSettings, ReplacesTheNumbersWhole) {
    // The file below has no magnitudes. If the numbers were merged instead of replaced, this old
    // entry would survive.
    loaded.NumericInterpretation.Magnitudes.push_back(Magnitude{.Word = "old"});
    write("config/numbers.yaml", "signWords: [{word: minus, value: -1}]\n");
    ASSERT_FALSE(ReadNumberSettings(loaded));
    EXPECT_EQ(loaded.NumericInterpretation.SignWords.size(), 1u);
    EXPECT_TRUE(loaded.NumericInterpretation.Magnitudes.empty());
}

TEST_F(NumberSettings, AFailureKeepsThePreviousNumbers) {
    loaded.NumericInterpretation.Magnitudes.push_back(Magnitude{.Word = "old"});
    MaybeError error = ReadNumberSettings(loaded);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), "open " + testing::native("config/numbers.yaml") + ": no such file or directory");
    write("config/numbers.yaml", "signWords: [{word: minus, value: minus}]\n");
    error = ReadNumberSettings(loaded);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), "yaml: line 1: cannot unmarshal !!str `minus` into float64");
    // Checked after both kinds of failure, a missing file and a value that does not decode:
    // neither may leave the numbers emptied or half replaced.
    ASSERT_EQ(loaded.NumericInterpretation.Magnitudes.size(), 1u);
    EXPECT_EQ(loaded.NumericInterpretation.Magnitudes[0].Word, "old");
}

using InitializeSettings = TempDirectoryTest;

TEST_F(InitializeSettings, LoadsTheShippedDataDirectoryAndLogsInTheStartingDirectory) {
    fs::copy(VOXMERE_SHIPPED_DATA_DIR, root() / "data", fs::copy_options::recursive);
    fs::create_directories(root() / "start");
    // Starting outside the data directory shows that the log belongs to the starting directory
    // while the settings come from the flag.
    fs::current_path(root() / "start");
    // argv needs writable characters, so the arguments live in strings that outlast the call. The
    // count of 2 leaves out the closing null pointer.
    std::string program = "voxmere";
    std::string flag = "-data_dir=" + (root() / "data").string();
    char* argv[] = {program.data(), flag.data(), nullptr};
    std::string checkedRecognizer;
    // The callback gets the settings once the main file is read and can refuse them by returning
    // an error. Here it notes the recognizer and accepts.
    const MaybeError error = Initialize(2, argv, [&](const SettingsData& settings) -> MaybeError {
        checkedRecognizer = settings.Recognizer;
        return std::nullopt;
    }, loaded);
    // Ends the log before its file is read, and before the first assertion that could leave the
    // test early.
    log::Terminate();
    ASSERT_FALSE(error) << error->message();
    // This and the count of 28 number words come from the shipped data, so changing those files
    // means changing these checks.
    EXPECT_EQ(checkedRecognizer, "pocketsphinx");
    EXPECT_EQ(loaded.NumericInterpretation.NumberWords.size(), 28u);
    EXPECT_FALSE(loaded.Modes.empty());
    EXPECT_EQ(fs::current_path(), root() / "data");
    const std::string logText = read("start/log.txt");
    // Pins the first three lines and their order; the text after them is searched without regard
    // to position.
    EXPECT_TRUE(logText.starts_with(std::string("Voxmere Voice version: 1.09\nOperating system: ") + VOXMERE_OPERATING_SYSTEM + "\n"
                                    "Change working directory to data directory flag: " +
                                    (root() / "data").string() + "\n"))
        << logText;
    EXPECT_NE(logText.find("Reading mode file: " + testing::native("config/modes/global.yaml") + "\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(root() / "data" / "log.txt"));
    // SetUp discarded older warnings, so an empty text means that loading the shipped files raised
    // none.
    EXPECT_EQ(GetErrorMessages(), "");
}

TEST_F(InitializeSettings, ARefusedRecognizerStopsTheLoadBeforeTheModes) {
    fs::copy(VOXMERE_SHIPPED_DATA_DIR, root() / "data", fs::copy_options::recursive);
    std::string program = "voxmere";
    std::string flag = "-data_dir=" + (root() / "data").string();
    char* argv[] = {program.data(), flag.data(), nullptr};
    // The refusal comes back as the error of Initialize, with its message unchanged.
    const MaybeError error =
        Initialize(2, argv, [](const SettingsData&) -> MaybeError { return makeError("refused"); }, loaded);
    log::Terminate();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), "refused");
    EXPECT_TRUE(loaded.Modes.empty());
    // What was read stays for the toolbar that shows the error.
    EXPECT_EQ(loaded.UserInterfaceHeight, 48);
}

}  // namespace
}  // namespace voxmere::settings
