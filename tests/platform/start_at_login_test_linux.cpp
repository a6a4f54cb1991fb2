/*
 * Checks starting at login on Linux, which works through a desktop entry in the autostart folder.
 * The command quoting is tested on its own; the tests that write files use a fixture that points
 * XDG_CONFIG_HOME at a temporary directory, so the user's real autostart folder is left alone.
 */
#include "platform/start_at_login.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temporary_directory.h"

namespace voxmere::platform {
namespace {
namespace fs = std::filesystem;

TEST(StartAtLoginCommand, PathsAreQuotedAsDesktopEntriesAsk) {
    struct Case {
        const char* path;
        const char* command;
    };
    // A space makes the whole path quoted, and inside the quotes a dollar sign, quote, backquote
    // or backslash gets a backslash. A percent sign is doubled, because a single one starts a
    // field code, and needs no quotes.
    for (const Case& c : {
             Case{"/usr/bin/voxmere", "/usr/bin/voxmere"},
             Case{"/home/a/My Programs/voxmere", "\"/home/a/My Programs/voxmere\""},
             Case{"/opt/100%/voxmere", "/opt/100%%/voxmere"},
             Case{"/opt/$HOME \"x\"/voxmere", "\"/opt/\\$HOME \\\"x\\\"/voxmere\""},
             Case{"/opt/a\\b`c/voxmere", "\"/opt/a\\\\b\\`c/voxmere\""},
         }) {
        EXPECT_EQ(startAtLoginCommand(c.path), c.command) << c.path;
    }
}

class StartAtLoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The value is copied because the pointer from getenv may not outlive the setenv call
        // below.
        if (const char* previous = std::getenv("XDG_CONFIG_HOME")) previous_ = previous;
        ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    }
    void TearDown() override {
        // A variable that was not set is removed again, which is not the same as setting it to an
        // empty string.
        if (previous_) {
            ::setenv("XDG_CONFIG_HOME", previous_->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
    }
    fs::path entry() const { return config_.path() / "autostart" / "voxmere.desktop"; }

    support::TemporaryDirectory config_;
    std::optional<std::string> previous_;
};

TEST_F(StartAtLoginTest, TheEntryIsWrittenAndRemovedInTheAutostartFolder) {
    EXPECT_FALSE(startsAtLogin());
    ASSERT_EQ(setStartAtLogin(true, "/opt/voice tools/voxmere"), std::nullopt);
    EXPECT_TRUE(startsAtLogin());
    const std::string content = support::readText(entry());
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(content.rfind("[Desktop Entry]\n", 0), 0u) << content;
    // The newlines on both sides make sure the whole line matches, with nothing after the closing
    // quote.
    EXPECT_NE(content.find("\nExec=\"/opt/voice tools/voxmere\"\n"), std::string::npos) << content;
    EXPECT_NE(content.find("\nType=Application\n"), std::string::npos) << content;

    ASSERT_EQ(setStartAtLogin(false, "/opt/voice tools/voxmere"), std::nullopt);
    EXPECT_FALSE(startsAtLogin());
    EXPECT_FALSE(fs::exists(entry()));
    // Removing an entry that is already gone counts as success.
    EXPECT_EQ(setStartAtLogin(false, "/opt/voice tools/voxmere"), std::nullopt) << "removing twice";
}

TEST_F(StartAtLoginTest, AnEntryTheUserMadeIntoALinkIsReplacedNotWrittenThrough) {
    const fs::path elsewhere = config_.path() / "elsewhere.txt";
    support::writeText(elsewhere, "mine\n");
    fs::create_directories(entry().parent_path());
    // Opening the entry for writing in the usual way would follow this link and overwrite its
    // target. The target must keep its text, and the entry must end up as a plain file.
    fs::create_symlink(elsewhere, entry());
    ASSERT_EQ(setStartAtLogin(true, "/usr/bin/voxmere"), std::nullopt);
    EXPECT_EQ(support::readText(elsewhere), "mine\n");
    EXPECT_FALSE(fs::is_symlink(entry()));
}

}  // namespace
}  // namespace voxmere::platform
