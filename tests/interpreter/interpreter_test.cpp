/*
 * Drives the interpreter from transcript to result and checks the recorded device events together
 * with the history text sent to the UI. One group mostly hands text straight to handleText and
 * covers matching, spacing and modes; the other mostly runs the loop on its own thread, queues
 * requests and collects completions, covering failures and the quit signal. Settings in data take
 * effect through start(), so tests that replace the modes call it again. The loop's thread writes
 * to the device, so the tests read device.events only after joining it.
 */
#include <thread>

#include <gtest/gtest.h>

#include "fixture.h"

namespace voxmere::testing {
namespace {

std::string repeated(const std::string& word, int count) {
    std::string out;
    // The space goes only between words: repeated("word", 3) gives "word word word", and a count
    // of 0 gives an empty string.
    for (int i = 0; i < count; ++i) out += (i > 0 ? " " : "") + word;
    return out;
}

class HandleText : public InterpreterFixture {
protected:
    void SetUp() override {
        // The commands below each serve one corner of matching. "jump" is the beginning of "jump
        // to line", so the longer phrase has to win where it fits, and "broken" fails at the
        // second of its three functions.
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
        auto spacing = command("spacing", {call("autoSpacing", {}, 1)});
        auto screenGuide = command("screen guide", {call("openMouseGuide", {"screen"})});
        auto utteranceSpacing = command("utterance spacing", {call("autoUtteranceSpacing", {}, 1)});
        // The spell mode starts switched off and is exclusive once it is on. Its own "stop
        // spelling" command is the way out of it, so that command has to be listed there and not
        // among the global ones.
        data.Modes = {mode("global", {newLine, jumpToLine, jump, fiveWords, open, pseudo, broken, unknown, capitals, spell,
                                      spacing, utteranceSpacing, commandsOnly(), screenGuide}),
                      mode("spell",
                           {command("_default", {call("lower", {}, 1)}), command("stop spelling", {call("toggleMode", {"off", "spell"})})},
                           false, true)};
        start();
    }

    static settings::Command commandsOnly() {
        return command("commands only", {call("commandsOnly", {}, 1)});
    }

    struct Run {
        std::vector<std::string> events;
        std::string history;
    };
    Run say(const std::string& text) {
        // handleText returns after the utterance has been interpreted, so what is read next
        // belongs to this text alone. Settings changed by an utterance, such as "capitals on",
        // stay in force for the next.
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
    // An event is its verb, a space and the text, so two spaces in "type  world" mean that "
    // world" was typed. "jump to lines" falls back to "jump" because "lines" is not the word
    // "line". The five-word command is not matched; its words are dictated. A failure ends the
    // utterance where it stands: "a broken b" keeps the typed "a" and the first tap, and neither
    // "c" nor "b" follows.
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
    // One interpreter serves all the cases, so they also show that a failed utterance does not
    // disturb the next and that no text starts with a space owed to the one before.
    for (const Case& c : cases) {
        const Run run = say(c.transcript);
        EXPECT_EQ(run.events, c.events) << c.transcript;
        EXPECT_EQ(run.history, c.history) << c.transcript;
    }
}

TEST_F(HandleText, AutoCapitalizationKeepsTheRecognizersCase) {
    // Without this setting the same transcript is typed in lower case. Punctuation is dropped
    // either way.
    say("capitals on");
    const Run run = say("Hello, World.");
    EXPECT_EQ(run.events, (std::vector<std::string>{"type Hello", "type  World"}));
}

TEST_F(HandleText, AutoUtteranceSpacingAfterWordsOnly) {
    say("utterance spacing on");
    // The closing space is typed as a separate event after the last word. In the next transcript
    // the space stands before the command, from its SpaceLeft, and none follows it.
    EXPECT_EQ(say("hello").events, (std::vector<std::string>{"type hello", "type  "}));
    EXPECT_EQ(say("hello new line").history, "Interpreter: hello [new line]");
    EXPECT_EQ(say("open").history, "Interpreter: [open] ");
    say("spacing off");
    // Turning autoSpacing off joins the two words, but the space after the utterance is a separate
    // setting and remains.
    EXPECT_EQ(say("a b").events, (std::vector<std::string>{"type a", "type b", "type  "}));
}

TEST_F(HandleText, CommandsOnly) {
    say("utterance spacing on");
    say("commands only on");
    // The dictated word and the pseudo command are both passed over and noted as ignored, while
    // "new line" runs. SpaceLeft and utterance spacing are both on, yet no space is typed, as
    // there is no typed word for it to follow.
    const Run run = say("Hello scratch that new line");
    EXPECT_EQ(run.events, (std::vector<std::string>{"tap enter"}));
    EXPECT_EQ(run.history, "Interpreter: [ignore](hello) [ignore](scratch that) [new line]");
}

TEST_F(HandleText, ExclusiveDefaultTakesUnmatchedWords) {
    say("spell");
    // Unmatched words go to _default one by one, and "alpha" becomes the key a. "stop spelling"
    // takes effect within the utterance, so "charlie" is dictated as a word.
    const Run run = say("alpha bravo stop spelling charlie");
    EXPECT_EQ(run.events, (std::vector<std::string>{"tap a", "tap b", "type charlie"}));
    EXPECT_EQ(run.history, "Interpreter: [_default](alpha) [_default](bravo) [stop spelling]charlie");
}

TEST_F(HandleText, DefaultThatTakesNoWordDoesNotLoop) {
    data.Modes = {mode("global", {}), mode("letters", {command("_default", {call("keyPress", {"x"})})}, true, true)};
    // This _default uses up no word, so the same word would be offered to it again and again.
    // Instead the word is dropped as ignored after one run, which gives two taps for two words.
    start();
    const Run run = say("a b");
    EXPECT_EQ(run.events, (std::vector<std::string>{"tap x", "tap x"}));
    EXPECT_EQ(run.history, "Interpreter: [_default][ignore](a) [_default][ignore](b) ");
}

TEST_F(HandleText, PseudoDefaultInCommandsOnlyDoesNotLoop) {
    auto fallback = command("_default", {call("lower", {}, 1)});
    fallback.PseudoCommand = true;
    // commandsOnly is put into the same mode so that it can be spoken there. Once it is on, a
    // pseudo command is not run, so the fallback cannot use up a word and each word has to be
    // skipped instead.
    data.Modes = {mode("letters", {fallback, commandsOnly()}, true, true)};
    start();
    say("commands only on");
    const Run run = say("a b");
    EXPECT_TRUE(run.events.empty());
    EXPECT_EQ(run.history, "Interpreter: [ignore](a) [ignore](b) ");
}

TEST_F(HandleText, ExclusiveWithoutDefaultDictates) {
    data.Modes = {mode("quiet", {command("x ray", {call("keyPress", {"x"})})}, true, true)};
    start();
    // With no _default to take it, "hello" is typed even though the mode is exclusive.
    EXPECT_EQ(say("hello x ray").history, "Interpreter: hello[x ray]");
}

// Commands that hold keys and the button, start auto scrolling, wait, and read numbers.
class Robustness : public InterpreterFixture {
protected:
    // Leaves start() to the tests, because some of them change the modes or the kind of pauses
    // first.
    void SetUp() override {
        data.NumericInterpretation.NumberWords.push_back({.Word = "cent", .Value = 0.01});
        data.Modes = {mode("global", {command("hold shift", {call("keyHold", {"shift"})}),
                                      command("hold mouse", {call("mouseHold")}),
                                      command("scroll on", {call("autoScrollStart", {"down", "3"})}),
                                      command("boom", {call("type", {"boom"})}),
                                      command("number", {call("number", {}, 1)}),
                                      command("wait", {call("autoSpacing", {"on"}), call("sleep", {}, 1),
                                                       call("type", {"after"})}),
                                      command("after", {call("type", {"after"})})})};
    }

    // Each call needs a matching stopLoop: destroying a std::thread that is still joinable ends
    // the whole program.
    void startLoop() {
        task = std::thread([this] { interpreter->run(); });
    }
    // Only queues the text, unlike the say of HandleText, so it can return before the text is
    // interpreted.
    void say(const std::string& text) {
        requests.send(messaging::InterpreterRequest{.Type = messaging::InterpreterRequestType_Utterance, .Utterance = text});
    }
    // The history texts sent so far, waiting for count of them.
    std::vector<std::string> histories(std::size_t count) {
        // Requests of other types are taken and dropped, so they cannot be looked for afterwards.
        // There is no time limit: asking for more completions than will come blocks the test.
        std::vector<std::string> out;
        while (out.size() < count) {
            messaging::UiRequest request = ui.receive();
            if (request.Type == messaging::UiRequestType_UtteranceComplete) out.push_back(request.Text);
        }
        return out;
    }
    void stopLoop() {
        quit.send(true);
        task.join();
    }

    std::thread task;
};

// Spoken numbers that once aborted the program are bad input like any other.
TEST_F(Robustness, NumberOverflowsAreBadInput) {
    start();
    const std::string notFinite =
        "Interpreter BAD INPUT: number function could not use the spoken number: received a number that is not finite";
    struct Case {
        std::string transcript;
        std::string history;
        std::vector<std::string> events;
    };
    // A double ends near 1.8e308. 309 nines come to about 1e309 and "hundred" said 160 times
    // multiplies by 1e320, so both overflow and are refused before a key is tapped. The other two
    // stay finite: "cent", worth 0.01, comes out as 0 after "point", and "minus zero seven" keeps
    // its zero, which makes three taps.
    const std::vector<Case> cases{
        {"number point " + std::string(309, '9'), notFinite, {}},
        {"number point nine " + repeated("hundred", 160), notFinite, {}},
        {"number point cent", "Interpreter: [number](0) ", {"tap 0"}},
        {"number minus zero seven", "Interpreter: [number](-07) ", {"tap -", "tap 0", "tap 7"}},
    };
    for (const Case& c : cases) {
        interpreter->handleText(c.transcript);
        // The transcript is cut to 40 characters because some run to hundreds and would bury the
        // failure message.
        EXPECT_EQ(history(), c.history) << c.transcript.substr(0, 40);
        EXPECT_EQ(device.take(), c.events) << c.transcript.substr(0, 40);
    }
}

// An exception from inside a function ends only its utterance: it is reported as bad input, every
// hold is let go, and the next utterance is interpreted as usual.
TEST_F(Robustness, ExceptionReleasesHoldsAndTheLoopGoesOn) {
    start();
    // The type function types letter by letter.
    device.throwOnType = "b";
    startLoop();
    // This takes shift, the button and auto scrolling before "boom" throws at its first letter.
    // The "after" at its end is skipped, so the five typed letters come from the second utterance
    // alone.
    say("hold shift hold mouse scroll on boom after");
    say("after");
    const std::vector<std::string> texts = histories(2);
    stopLoop();
    EXPECT_EQ(texts, (std::vector<std::string>{"Interpreter BAD INPUT: type function desktop went away",
                                               "Interpreter: [after]"}));
    EXPECT_EQ(device.events, (std::vector<std::string>{"down shift", "button down", "button up", "up shift", "type a",
                                                       "type f", "type t", "type e", "type r"}));
    // No hold and no auto scroll is left.
    EXPECT_EQ(interpreter->statesList(), (std::vector<std::string>{"auto-spacing"}));
}

// Utterances queued behind a long command each complete their own history entry, whether they
// ran, failed or held nothing to do.
TEST_F(Robustness, EachCompletionNamesItsEntry) {
    start();
    startLoop();
    // "after" is sent both as 8 and as 0, so only the number tells those two completions apart,
    // and 0 is handed back like the others.
    const std::vector<std::pair<std::string, std::int64_t>> utterances{
        {"wait two thousand", 7}, {"after", 8}, {"number hello", 9}, {"?", 10}, {"after", 0}};
    for (const auto& [words, number] : utterances) {
        requests.send(messaging::InterpreterRequest{
            .Type = messaging::InterpreterRequestType_Utterance, .Utterance = words, .UtteranceNumber = number});
    }
    std::vector<std::pair<std::int64_t, std::string>> completions;
    while (completions.size() < utterances.size()) {
        const messaging::UiRequest request = ui.receive();
        if (request.Type == messaging::UiRequestType_UtteranceComplete) {
            completions.emplace_back(request.UtteranceNumber, request.Text);
        }
    }
    stopLoop();
    // Comparing whole lists also checks the order: completions come in the order in which the
    // utterances were queued.
    EXPECT_EQ(completions,
              (std::vector<std::pair<std::int64_t, std::string>>{
                  {7, "Interpreter: [wait](2000) "},
                  {8, "Interpreter: [after]"},
                  {9, "Interpreter BAD INPUT: number function provided a non-number utterance argument: [hello]"},
                  {10, "Interpreter: "},
                  {0, "Interpreter: [after]"}}));
}

// The quit signal ends a long spoken wait at once, and nothing after the wait runs.
TEST_F(Robustness, QuitEndsALongWait) {
    // Pauses must really last here, or the wait could be over before quit is offered.
    realPauses = true;
    start();
    startLoop();
    say("wait sixty thousand after");
    // The wait's first function publishes the states; the wait follows it directly.
    for (;;) {
        if (ui.receive().Type == messaging::UiRequestType_ActiveModeUpdate) break;
    }
    // A rendezvous: it returns once the interpreter has taken the signal, which it can only do
    // inside the wait. Without that, this test outlasts its time limit.
    stopLoop();
    EXPECT_TRUE(interpreter->quitReceived());
    // "after" could be typed by the wait command's own last function or by the command spoken
    // behind it; an empty list rules out both.
    EXPECT_TRUE(device.events.empty());
}

// Typing a long text takes seconds on a real desktop: the quit signal, offered in the middle,
// is taken before the next piece of text or key, and nothing more is typed.
TEST_F(Robustness, TypingStopsAtQuit) {
    data.Modes = {mode("global", {command("type long", {call("type", {std::string(500, 'x'), "and more"})}),
                                  command("spell", {call("upper", {}, 100)})})};
    start();
    // Uninterrupted, each transcript would be typed in far more than five pieces, so an end after
    // the fifth can be put down to quit.
    const struct {
        const char* what;
        std::string transcript;
    } cases[] = {
        {"one long dictated word", std::string(2000, 'a')},
        {"many dictated words", repeated("word", 1000)},
        {"the type function", "type long"},
        {"spelling word by word", "spell " + repeated("alpha", 500)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh start for each case, so that neither a quit already taken nor earlier events
        // count towards the next one.
        start();
        std::thread quitting;
        std::size_t keys = 0;
        // After the fifth piece the supervisor offers the quit signal, and it is waiting.
        device.onKeys = [&] {
            if (++keys != 5) return;
            // send blocks until the signal is taken, so it needs a thread of its own: this hook
            // runs within handleText, on the thread that has to take the signal.
            quitting = std::thread([&] { quit.send(true); });
            while (quit.size() == 0) std::this_thread::yield();
        };
        interpreter->handleText(c.transcript);
        const bool taken = interpreter->quitReceived();
        // If the typing ended before the fifth piece, no thread was started and there is nothing
        // to join.
        if (quitting.joinable()) {
            // A signal left untaken is taken here, so that the offering ends.
            if (!taken) quit.receive();
            quitting.join();
        }
        // The hook refers to keys and quitting, which end with this pass of the loop, so it must
        // not outlive them.
        device.onKeys = nullptr;
        EXPECT_TRUE(taken);
        // The fifth piece was already under way when the signal was offered, so it still counts; a
        // sixth would mean that quit was noticed too late.
        EXPECT_EQ(device.events.size(), 5u);
    }
}

TEST_F(HandleText, RequestsAndQuitThroughTheLoop) {
    const screenshot::Image picture = twoSquares();
    interpreter->setScreenshotAnalyzer(
        screenshot::Screenshot([&](screenshot::Image) -> Result<screenshot::Image> { return picture; }));
    // Counted before the loop starts and again after it has ended, so that this thread does not
    // speak the command while the loop is running.
    const std::size_t labelsBefore = screenLabelsShown("screen guide");
    std::thread task([&] { interpreter->run(); });
    requests.send(messaging::InterpreterRequest{.Type = messaging::InterpreterRequestType_Utterance, .Utterance = "hi"});
    requests.send(messaging::InterpreterRequest{.Type = messaging::InterpreterRequestType_OpenHelp});
    requests.send(messaging::InterpreterRequest{.Type = messaging::InterpreterRequestType_ScalingUpdate, .Scaling = 1.5});
    // The quit signal is a rendezvous: once it is taken, every request before it was handled.
    while (requests.size() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Quit travels on its own channel and could overtake waiting requests, so it is sent only once
    // the queue is empty.
    quit.send(true);
    task.join();
    EXPECT_EQ(device.events, (std::vector<std::string>{"type hi", "open help/index.html"}));
    // The larger scaling reached the screen analysis: the two squares merged.
    EXPECT_LT(screenLabelsShown("screen guide"), labelsBefore);
}

}  // namespace
}  // namespace voxmere::testing
