#include <gtest/gtest.h>

#include "fixture.h"

namespace voxmere::testing {
namespace {

class HandleText : public InterpreterFixture {
protected:
    void SetUp() override {
        auto newLine = command("new line", {call("keyPress", {"enter"})});
        newLine.SpaceLeft = true;
        auto jumpToLine = command("jump to line", {call("number", {}, 1)});
        auto jump = command("jump", {call("keyPress", {"home"})});
        auto fiveWords = command("one two three four five", {call("keyPress", {"end"})});
        auto open = command("open", {call("keyPress", {"o"})});
        open.SpaceRight = true;
        auto pseudo = command("scratch that", {call("keyPress", {"backspace"})});
        pseudo.PseudoCommand = true;
        auto broken = command("broken", {call("keyPress", {"a"}), call("keyPress", {"$"}), call("keyPress", {"c"})});
        auto unknown = command("unknown", {call("noSuchFunction")});
        auto capitals = command("capitals", {call("autoCapitalization", {}, 1)});
        auto spell = command("spell", {call("toggleMode", {"on", "spell"})});
        data.Modes = {mode("global", {newLine, jumpToLine, jump, fiveWords, open, pseudo, broken, unknown, capitals, spell}),
                      mode("spell",
                           {command("_default", {call("lower", {}, 1)}), command("stop spelling", {call("toggleMode", {"off", "spell"})})},
                           false, true)};
        start();
    }

    struct Run {
        std::vector<std::string> events;
        std::string history;
    };
    Run say(const std::string& text) {
        interpreter->handleText(text);
        return Run{device.take(), history()};
    }
};

TEST_F(HandleText, Utterances) {
    struct Case {
        std::string transcript;
        std::vector<std::string> events;
        std::string history;
    };
    const std::vector<Case> cases{
        {"Hello, World.", {"type hello", "type  world"}, "Interpreter: hello world"},
        {"jump to line five", {"tap 5"}, "Interpreter: [jump to line](5) "},
        {"jump to lines", {"tap home", "type to", "type  lines"}, "Interpreter: [jump]to lines"},
        {"one two three four five", {"type one", "type  two", "type  three", "type  four", "type  five"},
         "Interpreter: one two three four five"},
        {"hello new line", {"type hello", "type  ", "tap enter"}, "Interpreter: hello [new line]"},
        {"new line hello", {"tap enter", "type hello"}, "Interpreter: [new line]hello"},
        {"open sesame", {"tap o", "type  sesame"}, "Interpreter: [open] sesame"},
        {"jump sesame", {"tap home", "type sesame"}, "Interpreter: [jump]sesame"},
        {"", {}, "Interpreter: "},
        {"?!", {}, "Interpreter: "},
        {"a broken b", {"type a", "tap a"},
         "Interpreter BAD INPUT: keyPress function did not receive a key to press"},
        {"unknown x", {}, "Interpreter BAD INPUT: Unknown function name in settings file: noSuchFunction"},
        {"Visit example.com", {"type visit", "type  example", "type  dot", "type  com"},
         "Interpreter: visit example dot com"},
    };
    for (const Case& c : cases) {
        const Run run = say(c.transcript);
        EXPECT_EQ(run.events, c.events) << c.transcript;
        EXPECT_EQ(run.history, c.history) << c.transcript;
    }
}

TEST_F(HandleText, AutoCapitalizationKeepsTheRecognizersCase) {
    say("capitals on");
    const Run run = say("Hello, World.");
    EXPECT_EQ(run.events, (std::vector<std::string>{"type Hello", "type  World"}));
}

TEST_F(HandleText, AutoUtteranceSpacingAfterWordsOnly) {
    interpreter->pAutoUtteranceSpacing = true;
    EXPECT_EQ(say("hello").events, (std::vector<std::string>{"type hello", "type  "}));
    EXPECT_EQ(say("hello new line").history, "Interpreter: hello [new line]");
    EXPECT_EQ(say("open").history, "Interpreter: [open] ");
    interpreter->pAutoSpacing = false;
    EXPECT_EQ(say("a b").events, (std::vector<std::string>{"type a", "type b", "type  "}));
}

TEST_F(HandleText, CommandsOnly) {
    interpreter->pCommandsOnly = true;
    interpreter->pAutoUtteranceSpacing = true;
    const Run run = say("Hello scratch that new line");
    EXPECT_EQ(run.events, (std::vector<std::string>{"tap enter"}));
    EXPECT_EQ(run.history, "Interpreter: [ignore](hello) [ignore](scratch that) [new line]");
}

TEST_F(HandleText, ExclusiveDefaultTakesUnmatchedWords) {
    say("spell");
    const Run run = say("alpha bravo stop spelling charlie");
    EXPECT_EQ(run.events, (std::vector<std::string>{"tap a", "tap b", "type charlie"}));
    EXPECT_EQ(run.history, "Interpreter: [_default](alpha) [_default](bravo) [stop spelling]charlie");
}

TEST_F(HandleText, DefaultThatTakesNoWordDoesNotLoop) {
    data.Modes = {mode("global", {}), mode("letters", {command("_default", {call("keyPress", {"x"})})}, true, true)};
    start();
    const Run run = say("a b");
    EXPECT_EQ(run.events, (std::vector<std::string>{"tap x", "tap x"}));
    EXPECT_EQ(run.history, "Interpreter: [_default][ignore](a) [_default][ignore](b) ");
}

TEST_F(HandleText, PseudoDefaultInCommandsOnlyDoesNotLoop) {
    auto fallback = command("_default", {call("lower", {}, 1)});
    fallback.PseudoCommand = true;
    data.Modes = {mode("letters", {fallback}, true, true)};
    start();
    interpreter->pCommandsOnly = true;
    const Run run = say("a b");
    EXPECT_TRUE(run.events.empty());
    EXPECT_EQ(run.history, "Interpreter: [ignore](a) [ignore](b) ");
}

TEST_F(HandleText, ExclusiveWithoutDefaultDictates) {
    data.Modes = {mode("quiet", {command("x ray", {call("keyPress", {"x"})})}, true, true)};
    start();
    EXPECT_EQ(say("hello x ray").history, "Interpreter: hello[x ray]");
}

TEST_F(HandleText, RequestsAndQuitThroughTheLoop) {
    std::thread task([&] { interpreter->run(); });
    requests.send(messaging::InterpreterRequest{.Type = messaging::InterpreterRequestType_Utterance, .Utterance = "hi"});
    requests.send(messaging::InterpreterRequest{.Type = messaging::InterpreterRequestType_OpenHelp});
    requests.send(messaging::InterpreterRequest{.Type = messaging::InterpreterRequestType_ScalingUpdate, .Scaling = 1.5});
    // The quit signal is a rendezvous: once it is taken, every request before it was handled.
    while (requests.size() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    quit.send(true);
    task.join();
    EXPECT_EQ(device.events, (std::vector<std::string>{"type hi", "open help/index.html"}));
    EXPECT_EQ(interpreter->pScaling, 1.5);
}

}  // namespace
}  // namespace voxmere::testing
