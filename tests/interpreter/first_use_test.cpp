// Spoken key names, the spelling case carried between calls, the help button's failure line and
// the utterance spacing the main settings start with.

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fixture.h"
#include "interpreter/keys.h"

namespace voxmere::testing {
namespace {

using ::testing::Contains;
using ::testing::Not;

TEST(SpokenKeyName, ReadsTheLongestSpokenNameAtTheFront) {
    struct Case {
        std::vector<std::string> words;
        std::string name;
        std::size_t used;
    };
    // The used count tells how many words belong to the name: f twenty four takes three and gives
    // f24, while f twenty x stops after two. Left joins with shift to make lshift but stands alone
    // before up. An unknown word such as hello comes back unchanged with a count of 1, so a result
    // is not proof that the key exists; no words give an empty name and 0.
    const std::vector<Case> cases{
        {{"f", "four", "x"}, "f4", 2},
        {{"f", "twenty", "four"}, "f24", 3},
        {{"f", "twenty", "x"}, "f20", 2},
        {{"f", "twenty-one"}, "f21", 2},
        {{"f", "12"}, "f12", 2},
        {{"f", "x"}, "f", 1},
        {{"page", "down", "page"}, "pagedown", 2},
        {{"page"}, "page", 1},
        {{"left", "shift"}, "lshift", 2},
        {{"left", "up"}, "left", 1},
        {{"seven"}, "7", 1},
        {{"print", "screen"}, "printscreen", 2},
        {{"hello", "world"}, "hello", 1},
        {{}, "", 0},
    };
    for (const Case& c : cases) {
        const interpreter::SpokenKey key = interpreter::spokenKeyName(c.words);
        EXPECT_EQ(key.name, c.name) << ::testing::PrintToString(c.words);
        EXPECT_EQ(key.words, c.used) << ::testing::PrintToString(c.words);
    }
}

class FirstUse : public InterpreterFixture {
protected:
    // Hides the fixture's run(), which calls one function on a bare context; here the text goes
    // through the whole interpreter. Reading the history also empties the UI queue, so the next
    // call reports its own utterance.
    std::string run(const std::string& text) {
        interpreter->handleText(text);
        return history();
    }
};

TEST_F(FirstUse, KeyFunctionsTakeOneKeyPerSpokenName) {
    // The counts limit keys, not words: hold allows one argument, yet "f four" fits because the
    // two words form the single key f4.
    data.Modes = {mode("global", {command("press", {call("keyPress", {}, 4)}), command("hold", {call("keyHold", {}, 1)}),
                                  command("release", {call("keyRelease", {}, 1)})})};
    start();
    EXPECT_EQ(run("press control alt page up"), "Interpreter: [press](control,alt,pageup) ");
    // Modifiers go down in spoken order, stay down during the tap and come up in that same order.
    EXPECT_EQ(device.take(), (std::vector<std::string>{"down control", "down alt", "tap pageup", "up control", "up alt"}));
    EXPECT_EQ(run("hold f four"), "Interpreter: [hold](f4) ");
    EXPECT_THAT(interpreter->statesList(), Contains("HOLD-f4"));
    EXPECT_EQ(run("release f four"), "Interpreter: [release](f4) ");
    EXPECT_THAT(interpreter->statesList(), Not(Contains("HOLD-f4")));
    // A word that names no key is still refused.
    EXPECT_EQ(run("press control banana"), "Interpreter BAD INPUT: keyPress function did not receive a key to press");
}

TEST_F(FirstUse, ACaseWordThatEndsACallHoldsForTheNextLetterOnly) {
    data.Modes = {mode("global", {command("_default", {call("lower", {}, 1)}),
                                  command("spell", {call("toggleMode", {"on", "spell"})})}, false, false),
                  mode("spell", {command("_default", {call("lower", {}, 1)}),
                                 command("stop", {call("toggleMode", {"off", "spell"})})},
                       false, true)};
    start();
    run("spell");
    device.take();
    run("upper");
    run("alpha bravo");
    // The earlier utterance held nothing but upper, so the capital waits for alpha; bravo falls
    // back to the lower case of the mode's _default command.
    EXPECT_EQ(device.take(), (std::vector<std::string>{"tap shift+a", "tap b"}));
    // A capital said just before leaving the mode is not kept for a later visit.
    run("upper stop");
    // One utterance enters the mode again and spells, so a capital kept from the last visit would
    // show up on this c.
    run("spell charlie");
    EXPECT_EQ(device.take(), (std::vector<std::string>{"tap c"}));
}

TEST_F(FirstUse, TheHelpButtonReportsABrowserThatCannotStart) {
    data.Modes = {mode("global", {})};
    start();
    device.browserError = Error("could not start xdg-open: No such file or directory");
    interpreter->handleRequest(messaging::InterpreterRequest{.Type = messaging::InterpreterRequestType_OpenHelp});
    EXPECT_EQ(history(), "\nERROR: Could not open the help page: could not start xdg-open: No such file or directory");

    device.browserError.reset();
    interpreter->handleRequest(messaging::InterpreterRequest{.Type = messaging::InterpreterRequestType_OpenHelp});
    EXPECT_EQ(history(), "");
    // The fake desktop records the page before it returns its error, so the failed attempt is
    // listed as well as the successful one.
    EXPECT_EQ(device.take(), (std::vector<std::string>{"open help/index.html", "open help/index.html"}));
}

TEST_F(FirstUse, TheMainSettingsChooseUtteranceSpacingAtStart) {
    data.Modes = {mode("global", {})};
    data.AutoUtteranceSpacing = true;
    start();
    EXPECT_THAT(interpreter->statesList(), Contains("auto-utterance-spacing"));
    run("hello");
    EXPECT_EQ(device.take(), (std::vector<std::string>{"type hello", "type  "}));

    data.AutoUtteranceSpacing = false;
    // A new interpreter is built here, so the changed setting is what decides the state, not what
    // the first one was running with.
    start();
    EXPECT_THAT(interpreter->statesList(), Not(Contains("auto-utterance-spacing")));
}

}  // namespace
}  // namespace voxmere::testing
