/*
 * Tests how the focused window switches modes on and off, first as a table of patterns against
 * windows, then through an interpreter with a fixed set of modes. The fixture hands focus changes
 * straight to the interpreter, so no real window or watcher takes part. The tests then compare the
 * active mode names, what a spoken phrase does, and the messages sent to the user interface and
 * the recognizer. Modes switched on by the focus and modes chosen by the user are kept apart, and
 * most sequences below probe that difference.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "fixture.h"
#include "interpreter/application_modes.h"

namespace voxmere::testing {
namespace {

using messaging::FocusedWindow;

struct PatternCase {
    std::vector<std::string> patterns;
    FocusedWindow window;
    bool matches;
};

// A pattern without ".exe" also matches a program that has it, but "*.exe" does not match plain
// "firefox". Ignoring case extends beyond ASCII, as É and é show. For "a*b*c" against "aXbYbZc"
// the stars can take "X" and "YbZ"; without the final c nothing fits, because the pattern must
// cover the whole name.
TEST(ApplicationPatterns, MatchProgramClassOrTitleWithoutRegardToCase) {
    const FocusedWindow firefox{.Program = "firefox", .WindowClass = "Navigator", .Title = "Mail - Inbox"};
    const PatternCase cases[] = {
        {{"firefox"}, firefox, true},
        {{"FireFox"}, firefox, true},
        {{"navigator"}, firefox, true},
        {{"fire*"}, firefox, true},
        {{"f?refox"}, firefox, true},
        {{"*fox"}, firefox, true},
        {{"fire"}, firefox, false},                 // whole names only
        {{"chromium", "firefox"}, firefox, true},   // any pattern of the list
        {{"title:*inbox*"}, firefox, true},
        {{"title:firefox"}, firefox, false},        // a title pattern looks at the title alone
        {{"mail*"}, firefox, false},                // a plain pattern never looks at the title
        {{}, firefox, false},
        {{"*"}, FocusedWindow{}, false},            // nothing focused matches nothing
        {{"firefox"}, {.Program = "FIREFOX.EXE", .WindowClass = "MozillaWindowClass"}, true},
        {{"firefox.exe"}, {.Program = "firefox.exe"}, true},
        {{"*.exe"}, {.Program = "firefox.exe"}, true},
        {{"*.exe"}, {.Program = "firefox"}, false},
        {{"émacs"}, {.Program = "ÉMACS"}, true},
        {{"a*b*c"}, {.Program = "aXbYbZc"}, true},
        {{"a*b*c"}, {.Program = "aXbYbZ"}, false},
    };
    for (const PatternCase& c : cases) {
        EXPECT_EQ(interpreter::applicationMatches(c.patterns, c.window), c.matches)
            << "patterns " << ::testing::PrintToString(c.patterns) << " program " << c.window.Program << " class "
            << c.window.WindowClass << " title " << c.window.Title;
    }
}

class ApplicationModes : public InterpreterFixture {
protected:
    void SetUp() override {
        auto browser = withApplication(mode("browser", {command("new tab", {call("keyPress", {"ctrl", "t"})})}), {"firefox", "chromium"});
        auto editor = withApplication(mode("editor", {command("save", {call("keyPress", {"ctrl", "s"})})}), {"code"});
        auto global = withApplication(mode("global", {command("scroll", {})}), {"firefox"});  // ignored: the global mode is always on
        auto spell = withApplication(mode("spell", {command("alpha", {})}, false, true), {"firefox"});  // ignored: exclusive modes are entered by voice
        // The plain mode names no application, so it comes on only through toggleMode and stands
        // for the user's own choice.
        data.Modes = {global, browser, editor, spell, mode("plain", {command("plain", {})})};
        start();
    }

    std::vector<std::string> active() { return interpreter->activeModeNames(); }

    // Only the program is filled in; class and title stay empty, so the modes here are matched by
    // program name alone.
    void focus(std::string program) {
        interpreter->handleRequest(messaging::InterpreterRequest{
            .Type = messaging::InterpreterRequestType_FocusChange, .Focus = {.Program = std::move(program)}});
    }
};

TEST_F(ApplicationModes, FollowTheFocusOnTopOfTheUsersModes) {
    ASSERT_FALSE(interpreter->toggleMode("plain", true));
    drain();

    focus("firefox");
    // The names are expected in alphabetical order, not in order of activation: plain was on
    // before browser.
    EXPECT_EQ(active(), (std::vector<std::string>{"browser", "global", "plain"}));
    EXPECT_TRUE(interpreter->isActivePhrase("new tab"));
    EXPECT_EQ(history(), "\nApplication firefox: browser on");
    auto biases = recognizer.tryReceive();
    ASSERT_TRUE(biases);
    EXPECT_EQ(biases->Type, messaging::RecognizerRequestType_BiasUpdate);
    // One bias for each active command: "new tab" from browser, "scroll" from global and "plain"
    // from plain.
    EXPECT_EQ(biases->ActiveBiases.size(), 3u);

    focus("code");
    EXPECT_EQ(active(), (std::vector<std::string>{"editor", "global", "plain"}));
    EXPECT_FALSE(interpreter->isActivePhrase("new tab"));
    EXPECT_TRUE(interpreter->isActivePhrase("save"));
    // A direct change from one application to another is reported as one line, with the mode that
    // came on before the one that went off.
    EXPECT_EQ(history(), "\nApplication code: editor on, browser off");

    focus("xterm");
    EXPECT_EQ(active(), (std::vector<std::string>{"global", "plain"}));
}

TEST_F(ApplicationModes, ACommandWorksOnlyWhileItsApplicationHasTheFocus) {
    focus("chromium");
    drain();
    interpreter->handleText("new tab");
    EXPECT_EQ(device.take(), (std::vector<std::string>{"down ctrl", "tap t", "up ctrl"}));
    focus("code");
    drain();
    interpreter->handleText("new tab");
    // Without its mode the phrase is typed word by word, and the second word brings its own
    // leading space.
    EXPECT_EQ(device.take(), (std::vector<std::string>{"type new", "type  tab"}));
}

TEST_F(ApplicationModes, AFocusChangeThatChangesNoModeSendsNothing) {
    focus("firefox");
    drain();
    focus("chromium");  // the same mode stays
    focus("xterm");
    // Leaving chromium for xterm switches browser off, which is reported; the drain removes that,
    // so the change to bash is judged on its own.
    drain();
    focus("bash");  // no mode before or after
    EXPECT_TRUE(drainUi().empty());
    EXPECT_FALSE(recognizer.tryReceive());
}

TEST_F(ApplicationModes, SpokenOnAndOffStayTheUsersChoice) {
    // "on" while focused: the mode becomes the user's and outlives the focus.
    focus("firefox");
    ASSERT_FALSE(interpreter->toggleMode("browser", true));
    focus("code");
    // Browser stays although its application lost the focus, while editor is on only because of
    // the focus.
    EXPECT_EQ(active(), (std::vector<std::string>{"browser", "editor", "global"}));

    // "off" while focused: off until the focus leaves the application and comes back.
    ASSERT_FALSE(interpreter->toggleMode("editor", false));
    // A repeated report of the same application, such as one for a new title, must not undo the
    // user's "off". Only the detour through xterm below clears it.
    focus("code");
    EXPECT_EQ(active(), (std::vector<std::string>{"browser", "global"}));
    focus("xterm");
    focus("code");
    EXPECT_EQ(active(), (std::vector<std::string>{"browser", "editor", "global"}));

    // A mode the user had on before the focus came stays on when the focus goes.
    ASSERT_FALSE(interpreter->toggleMode("plain", true));
    focus("xterm");
    // Editor goes with its application; browser and plain remain because the user switched them
    // on.
    EXPECT_EQ(active(), (std::vector<std::string>{"browser", "global", "plain"}));
}

// While spell is on it is the only active mode, so the move from firefox to code shows nothing. It
// still changes the set kept for later: leaving spell brings back editor, not the browser mode
// that was on when spell began.
TEST_F(ApplicationModes, UnderAnExclusiveModeTheFocusChangesWhatLeavingItRestores) {
    focus("firefox");
    ASSERT_FALSE(interpreter->toggleMode("spell", true));
    drain();
    focus("code");
    EXPECT_EQ(active(), (std::vector<std::string>{"spell"}));
    EXPECT_TRUE(drainUi().empty());
    ASSERT_FALSE(interpreter->toggleMode("spell", false));
    EXPECT_EQ(active(), (std::vector<std::string>{"editor", "global"}));
}

TEST_F(ApplicationModes, AReloadKeepsTheModesOfTheFocusedApplication) {
    focus("code");
    auto editor = withApplication(mode("editor", {command("save all", {})}), {"code"});
    reloadModes = {mode("global", {}), editor};
    interpreter->processSettings(true);
    // No new focus report arrives after the reload, so the interpreter has to match the reloaded
    // modes against the focus it remembers.
    EXPECT_EQ(active(), (std::vector<std::string>{"editor", "global"}));
    EXPECT_TRUE(interpreter->isActivePhrase("save all"));
    focus("xterm");
    // Editor goes off here, which shows that the reload did not turn it into a mode chosen by the
    // user.
    EXPECT_EQ(active(), (std::vector<std::string>{"global"}));
}

}  // namespace
}  // namespace voxmere::testing
