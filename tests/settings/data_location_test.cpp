/*
 * Checks how the program settles on its data and log directories and how a user's folder is filled
 * from the shipped defaults. The choice is tested on plain values: a DataSearch states which
 * places have settings, chooseDataLocation turns it into a DataLocation or an error, and describe
 * words the result for the log. None of those paths needs to exist. The copying is tested on real
 * files in a temporary directory, where makeUserFolder has to add what is missing, keep what the
 * user has and leave no half-made folder behind.
 */
#include "settings/data_location.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temporary_directory.h"

namespace voxmere::settings {
namespace {
namespace fs = std::filesystem;

using support::readText;
using support::TemporaryDirectory;
using support::writeText;

// The common starting point: no flag given and no place marked as having settings, which by itself
// is a first start. Tests change only the fields they are about.
DataSearch installedProgram() {
    return DataSearch{.workingDirectory = "/home/a",
                      .executableDirectory = "/usr/bin",
                      .shippedDefaults = fs::path("/usr/share/voxmere"),
                      .userFolders = UserFolders{.data = "/home/a/.config/voxmere",
                                                 .log = "/home/a/.local/state/voxmere"}};
}

TEST(DataLocation, EachRuleTakesItsPlaceInOrder) {
    struct Case {
        const char* name;
        DataSearch search;
        DataRule rule;
        fs::path data;
        fs::path log;
        bool makesUserFolder;
    };
    DataSearch flag = installedProgram();
    flag.dataDirectoryFlag = "/srv/voice";
    // Set together with the flag to show that the flag wins over settings in the working
    // directory.
    flag.workingDirectoryHasSettings = true;
    DataSearch working = installedProgram();
    working.workingDirectoryHasSettings = true;
    // Both places have settings here, so this case fixes their order: the working directory comes
    // before the program's own.
    working.executableDirectoryHasSettings = true;
    DataSearch besideProgram = installedProgram();
    besideProgram.executableDirectoryHasSettings = true;
    DataSearch firstStart = installedProgram();
    DataSearch laterStart = installedProgram();
    laterStart.userFolderHasSettings = true;
    // Copied from laterStart, so the user folder still counts as having settings. That is enough
    // even when the defaults are gone.
    DataSearch madeBeforeDefaultsWentAway = laterStart;
    madeBeforeDefaultsWentAway.shippedDefaults.reset();

    // The first three rules expect the log in the working directory, even when the data is
    // elsewhere. Only the user folder rule uses the separate log folder.
    const std::vector<Case> cases = {
        {"flag", flag, DataRule::DataDirectoryFlag, "/srv/voice", "/home/a", false},
        {"working directory", working, DataRule::WorkingDirectory, "/home/a", "/home/a", false},
        {"beside the program", besideProgram, DataRule::ExecutableDirectory, "/usr/bin", "/home/a", false},
        {"first start", firstStart, DataRule::UserFolder, "/home/a/.config/voxmere", "/home/a/.local/state/voxmere",
         true},
        {"later start", laterStart, DataRule::UserFolder, "/home/a/.config/voxmere", "/home/a/.local/state/voxmere",
         false},
        {"no defaults", madeBeforeDefaultsWentAway, DataRule::UserFolder, "/home/a/.config/voxmere",
         "/home/a/.local/state/voxmere", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<DataLocation> location = chooseDataLocation(c.search);
        ASSERT_TRUE(location) << location.error().message();
        EXPECT_EQ(location->rule, c.rule);
        EXPECT_EQ(location->dataDirectory, c.data);
        EXPECT_EQ(location->logDirectory, c.log);
        // A location carries makeFrom only when the user folder has yet to be made, which is the
        // first start alone.
        EXPECT_EQ(location->makeFrom.has_value(), c.makesUserFolder);
    }
}

// Two ways to run out of choices: no defaults to copy and an empty user folder, or defaults with
// no user folder to put them in.
TEST(DataLocation, NothingToUseIsTheSettingsFileNotFound) {
    DataSearch buildTreeElsewhere = installedProgram();
    buildTreeElsewhere.shippedDefaults.reset();
    DataSearch noHome = installedProgram();
    noHome.userFolders.reset();
    for (const DataSearch& search : {buildTreeElsewhere, noHome}) {
        const Result<DataLocation> location = chooseDataLocation(search);
        ASSERT_FALSE(location);
        EXPECT_EQ(location.error().message(), "Could not find settings file");
    }
}

TEST(DataLocation, TheLogLineSaysWhichRuleApplies) {
    const Result<DataLocation> first = chooseDataLocation(installedProgram());
    ASSERT_TRUE(first);
    // On a first start the line names the source of the copy as well as the folder.
    EXPECT_EQ(describe(*first),
              "Data directory: /home/a/.config/voxmere (the user's folder, made from /usr/share/voxmere)");
    DataSearch flag = installedProgram();
    // A relative path is shown as it was given, not made absolute.
    flag.dataDirectoryFlag = "data";
    const Result<DataLocation> given = chooseDataLocation(flag);
    ASSERT_TRUE(given);
    EXPECT_EQ(describe(*given), "Data directory: data (given on the command line)");
}

// The last part of the program's directory is replaced: /opt/voice/bin gives /opt/voice and then
// share/voxmere below it.
TEST(DataLocation, AnInstalledProgramsDefaultsAreInItsPrefixesShare) {
    EXPECT_EQ(shippedDefaultsOf("/usr/bin"), fs::path("/usr/share/voxmere"));
    EXPECT_EQ(shippedDefaultsOf("/opt/voice/bin"), fs::path("/opt/voice/share/voxmere"));
}

// Holds a shipped tree and a user folder below one temporary root, which is new for each test.
class UserFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeText(shipped() / "config" / "settings.yaml", "recognizer: pocketsphinx\n");
        // The text only has to differ from what a test writes, so that the origin of a file can be
        // told. It is copied here, not parsed as a mode.
        writeText(shipped() / "config" / "modes" / "keys.yaml", "shipped keys\n");
        writeText(shipped() / "images" / "help.png", "png");
    }
    fs::path shipped() const { return root_.path() / "share" / "voxmere"; }
    // The set-up does not create this folder, so a test that writes nothing there sees a true
    // first start.
    fs::path user() const { return root_.path() / "home" / ".config" / "voxmere"; }

    TemporaryDirectory root_;
};

TEST_F(UserFolderTest, AFirstStartCopiesTheDefaultsAndLeavesNoPartialFolder) {
    const MaybeError error = makeUserFolder(shipped(), user());
    ASSERT_FALSE(error) << error->message();
    EXPECT_EQ(readText(user() / "config" / "settings.yaml"), "recognizer: pocketsphinx\n");
    EXPECT_EQ(readText(user() / "config" / "modes" / "keys.yaml"), "shipped keys\n");
    EXPECT_EQ(readText(user() / "images" / "help.png"), "png");
    // The name voxmere.new beside the final folder belongs to an unfinished copy, so it must be
    // gone after success.
    EXPECT_FALSE(fs::exists(user().parent_path() / "voxmere.new"));
}

// The folder exists with one file of the user's own. That file is kept while the missing
// settings.yaml is still filled in, so the check works file by file and not on the folder as a
// whole.
TEST_F(UserFolderTest, TheUsersFilesAreNeverReplaced) {
    writeText(user() / "config" / "modes" / "keys.yaml", "my keys\n");
    const MaybeError error = makeUserFolder(shipped(), user());
    ASSERT_FALSE(error) << error->message();
    EXPECT_EQ(readText(user() / "config" / "modes" / "keys.yaml"), "my keys\n");
    EXPECT_EQ(readText(user() / "config" / "settings.yaml"), "recognizer: pocketsphinx\n");
}

TEST_F(UserFolderTest, APartialFolderLeftByAnInterruptedStartIsMadeAgain) {
    // Imitates a start cut off during copying. The text "half" must not reach the finished folder.
    writeText(user().parent_path() / "voxmere.new" / "config" / "settings.yaml", "half");
    const MaybeError error = makeUserFolder(shipped(), user());
    ASSERT_FALSE(error) << error->message();
    EXPECT_EQ(readText(user() / "config" / "settings.yaml"), "recognizer: pocketsphinx\n");
}

TEST_F(UserFolderTest, MissingDefaultsAreAClearError) {
    const MaybeError error = makeUserFolder(root_.path() / "nowhere", user());
    ASSERT_TRUE(error);
    // Only the fixed part of the message is compared, since the temporary path changes from run to
    // run.
    EXPECT_NE(error->message().find("Could not copy the default data from"), std::string::npos) << error->message();
    // A folder left after the failure could be taken for a finished one at the next start.
    EXPECT_FALSE(fs::exists(user()));
}

}  // namespace
}  // namespace voxmere::settings
