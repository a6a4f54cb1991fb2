/*
 * Runs built-in functions one at a time on a bare context over the fake desktop and checks the
 * error text, the device events, the words left over and the states sent to the UI. The fixture's
 * run() replaces the remaining words, finds the function in the table and calls it. Switches,
 * holds and saved clipboard texts live in the context and carry over from one call to the next
 * within a test, so the order of calls matters. Device events and UI messages pile up until they
 * are read, which is why tests empty them between steps.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "fixture.h"

namespace voxmere::testing {
namespace {

using Events = std::vector<std::string>;

class Functions : public InterpreterFixture {
protected:
    // Settings are filled in before startContext(), which loads the modes from them; modes changed
    // later need another startContext() to take effect.
    void SetUp() override {
        data.TitleSkip = {"the", "of"};
        // The alternate name browser lets the help test reach the same mode by two names.
        data.Modes = {mode("global", {}), mode("web browser", {}, false, false, {"browser"}),
                      mode("spell", {}, false, true)};
        startContext();
    }
};

TEST_F(Functions, TextOutputs) {
    struct Case {
        settings::Function f;
        std::string words;
        // Decides whether title puts a space between its words and type puts one between its
        // arguments. The allCaps case has it off and still expects spaces.
        bool autoSpacing;
        Events events;
        std::string error;
    };
    // Within one argument, type sends a character at a time, with a carriage return and line feed
    // together giving a single enter; between arguments it taps the space key. Title capitalizes
    // its first word even if that is a skip word, so "the lord of the rings" gives The Lord of the
    // Rings. A case word is not typed but changes what follows it, so upper alone gives no output
    // and no error. For context the leading number picks a word after it: two red green blue types
    // green. Pasting a name with nothing saved does nothing.
    const std::vector<Case> cases{
        {call("type", {"Dear Sir,", "line two"}), "", true,
         {"type D", "type e", "type a", "type r", "type  ", "type S", "type i", "type r", "type ,", "tap space",
          "type l", "type i", "type n", "type e", "type  ", "type t", "type w", "type o"}, ""},
        {call("type", {"a\r\nb\tc"}), "", true, {"type a", "tap enter", "type b", "tap tab", "type c"}, ""},
        {call("type", {"a", "b"}), "", false, {"type a", "type b"}, ""},
        {call("title", {}, 5), "the lord of the rings", true,
         {"type The", "type  ", "type Lord", "type  ", "type of", "type  ", "type the", "type  ", "type Rings"}, ""},
        {call("title", {}, 5), "the lord of the rings", false,
         {"type The", "type Lord", "type of", "type the", "type Rings"}, ""},
        {call("camel", {}, 3), "hello new world", true, {"type hello", "type New", "type World"}, ""},
        {call("bumpy", {}, 3), "hello new world", true, {"type Hello", "type New", "type World"}, ""},
        {call("snake", {}, 3), "hello new world", true, {"type hello", "type _", "type new", "type _", "type world"}, ""},
        {call("kebab", {}, 3), "hello new world", true, {"type hello", "type -", "type new", "type -", "type world"}, ""},
        {call("smash", {}, 3), "hello new world", true, {"type hello", "type new", "type world"}, ""},
        {call("allCaps", {}, 3), "hello new world", false,
         {"type HELLO", "type  ", "type NEW", "type  ", "type WORLD"}, ""},
        {call("snake", {}, 3), "upper new world", true, {"type NEW", "type _", "type WORLD"}, ""},
        {call("snake", {}, 3), "upper", true, {}, ""},
        {call("snake", {}, 3), "", true, {}, "did not receive any arguments"},
        {call("camel"), "", true, {}, "did not receive any arguments"},
        {call("upper", {}, 3), "alpha bravo", true, {"tap shift+a", "tap shift+b"}, ""},
        {call("lower", {}, 3), "alpha upper bravo", true, {"tap a", "tap shift+b"}, ""},
        {call("lower", {"", "x-ray"}), "", true, {"tap x"}, ""},
        {call("lower"), "", true, {}, "did not receive any arguments"},
        {call("number", {}, 2), "minus three point five", true, {"tap -", "tap 3", "tap .", "tap 5"}, ""},
        {call("context", {}, 100), "two red green blue", true, {"type green"}, ""},
        {call("context", {}, 100), "four red green blue", true, {}, "context not provided enough arguments"},
        {call("context", {}, 100), "zero red", true, {}, "context provided negative or zero word position"},
        {call("bankPaste", {"never"}), "", true, {}, ""},
        {call("bankPaste"), "", true, {}, "did not receive one argument"},
    };
    for (const Case& c : cases) {
        // Set directly on the context for each row, because the context is shared by the whole
        // table.
        context->states.pAutoSpacing = c.autoSpacing;
        EXPECT_EQ(run(c.f, c.words), c.error) << c.f.Name << " " << c.words;
        EXPECT_EQ(device.take(), c.events) << c.f.Name << " " << c.words;
    }
}

TEST_F(Functions, BankCopiesTheClipboard) {
    device.clipboard = "saved text";
    EXPECT_EQ(run(call("bankCopy", {"one"})), "");
    // The clipboard now yields an error instead of text, which bankCopy has to pass on with its
    // own prefix. The text saved under one must survive this failure, as the paste below shows.
    device.clipboard = Error("no owner");
    EXPECT_EQ(run(call("bankCopy", {"two"})), "could not read the clipboard: no owner");
    EXPECT_EQ(run(call("bankPaste", {"one"})), "");
    // A saved text is typed in one piece, unlike the character by character output of type.
    EXPECT_EQ(device.take(), (Events{"type saved text"}));
}

TEST_F(Functions, StateSwitches) {
    struct Case {
        settings::Function f;
        std::string error;
        std::vector<std::string> states;
    };
    // Rows build on each other: a switch set in one row is still set in the next, so
    // autoUtteranceSpacing on adds its state to the auto-spacing turned back on just before it.
    // Auto-spacing is on from the start, as the first row shows.
    const std::vector<Case> cases{
        {call("autoCapitalization", {"on"}), "", {"auto-spacing", "auto-capitalization"}},
        {call("autoCapitalization", {"off"}), "", {"auto-spacing"}},
        {call("autoSpacing", {"off"}), "", {}},
        {call("autoSpacing", {"off"}), "", {}},
        {call("autoSpacing", {"on"}), "", {"auto-spacing"}},
        {call("autoUtteranceSpacing", {"on"}), "", {"auto-spacing", "auto-utterance-spacing"}},
        {call("commandsOnly", {"on"}), "", {"auto-spacing", "auto-utterance-spacing", "commands-only"}},
        {call("commandsOnly", {"maybe"}), "did not recognize its argument", {}},
        {call("commandsOnly", {"on", "off"}), "did not receive one argument", {}},
    };
    for (const Case& c : cases) {
        // Drops earlier updates so that the states read below were published by this row's call.
        drain();
        EXPECT_EQ(run(c.f), c.error) << c.f.Name;
        // Rows with an error carry an empty list as filler, so their states are not compared.
        if (c.error.empty()) {
            EXPECT_EQ(lastStates(), c.states) << c.f.Name;
        }
    }
}

TEST_F(Functions, MicrophoneControl) {
    struct Case {
        std::string argument;
        std::vector<messaging::MicrophoneRequestType> microphone;
        messaging::UiRequestType ui;
    };
    // Pausing leaves the microphone itself on: it gets the same request as "on", and the UI alone
    // is told of the pause.
    for (const Case& c : std::vector<Case>{
             {"on", {messaging::MicrophoneRequestType_MicrophoneOn}, messaging::UiRequestType_MicrophoneOn},
             {"off", {messaging::MicrophoneRequestType_MicrophoneOff}, messaging::UiRequestType_MicrophoneOff},
             {"pause", {messaging::MicrophoneRequestType_MicrophoneOn}, messaging::UiRequestType_MicrophonePause}}) {
        drain();
        EXPECT_EQ(run(call("updateMicrophone", {c.argument})), "");
        std::vector<messaging::MicrophoneRequestType> sent;
        while (auto request = microphone.tryReceive()) sent.push_back(request->Type);
        // Comparing the whole list also catches a request sent twice.
        EXPECT_EQ(sent, c.microphone);
        EXPECT_EQ(drainUi().back().Type, c.ui);
    }
    EXPECT_EQ(run(call("updateMicrophone", {"loud"})), "provided invalid argument: loud");
    EXPECT_EQ(run(call("updateMicrophone")), "not provided one argument");
}

TEST_F(Functions, MicrophoneOffReleasesHoldsFirst) {
    EXPECT_EQ(run(call("keyHold", {"shift"})), "");
    // Discards the key going down, so the list below shows just what switching off the microphone
    // does.
    device.take();
    EXPECT_EQ(run(call("updateMicrophone", {"off"})), "");
    EXPECT_EQ(device.take(), (Events{"up shift"}));
    EXPECT_TRUE(context->holds.held.empty());
}

TEST_F(Functions, ToggleModeAndHelp) {
    // The limit of 100 lets a mode name of several words be spoken; done marks its end, so web and
    // browser are joined into one name and new is not taken as part of it.
    EXPECT_EQ(run(call("toggleMode", {"on"}, 100), "web browser done new"), "");
    EXPECT_TRUE(context->modes.activeModes.contains("web browser"));
    // The completion word went with the mode name; what follows it is interpreted afresh.
    EXPECT_EQ(context->utterance.pWords.remaining(), (std::vector<std::string>{"new"}));
    EXPECT_EQ(run(call("toggleMode", {"maybe", "spell"})), "provided invalid first argument");
    EXPECT_EQ(run(call("toggleMode", {"on", "nothing"})), "unknown mode name: nothing");
    device.take();
    // A spoken name becomes a page name with hyphens for spaces. The alternate browser leads to
    // the page of web browser, while an unknown name or none at all opens the index without an
    // error.
    EXPECT_EQ(run(call("openHelp", {}, 100), "web browser"), "");
    EXPECT_EQ(run(call("openHelp", {}, 100), "browser"), "");
    EXPECT_EQ(run(call("openHelp", {}, 100), "nothing here"), "");
    EXPECT_EQ(run(call("openHelp")), "");
    EXPECT_EQ(device.take(), (Events{"open help/web-browser.html", "open help/web-browser.html", "open help/index.html",
                                     "open help/index.html"}));
    // The browser's error comes back unchanged as the function's own error.
    device.browserError = Error("no browser");
    EXPECT_EQ(run(call("openHelp")), "no browser");
}

TEST_F(Functions, HelpPagesStayInTheHelpFolder) {
    // Both names belong to loaded modes, so the lookup itself succeeds; what is tested is that a
    // name with path characters opens the index instead of becoming part of a file path.
    data.Modes = {mode("../../etc/passwd", {}), mode("c:\\x", {})};
    // SetUp has already built a context from the old modes, so it is built again over these two.
    startContext();
    EXPECT_EQ(run(call("openHelp", {"../../etc/passwd"})), "");
    EXPECT_EQ(run(call("openHelp", {"c:\\x"})), "");
    EXPECT_EQ(device.take(), (Events{"open help/index.html", "open help/index.html"}));
}

TEST_F(Functions, ControlFunctions) {
    EXPECT_EQ(run(call("openSetup")), "");
    EXPECT_EQ(drainUi().back().Type, messaging::UiRequestType_OpenSetup);
    EXPECT_EQ(run(call("sleep", {"250"})), "");
    // A wait of zero is skipped altogether, which is why one pause is expected for the two calls.
    EXPECT_EQ(run(call("sleep", {"zero"})), "");
    EXPECT_EQ(device.take(), (Events{"pause 250"}));
    EXPECT_EQ(run(call("ignore", {}, 2), "a b c"), "");
    // Two of the three words are swallowed, leaving c for whatever is interpreted next.
    EXPECT_EQ(context->utterance.pWords.remaining(), (std::vector<std::string>{"c"}));
    EXPECT_EQ(run(call("keyHold", {"ctrl"})), "");
    device.take();
    EXPECT_EQ(run(call("quit", {}, 2), "x"), "");
    // Quitting lets go of held keys, so ctrl does not stay down on the desktop.
    EXPECT_EQ(device.take(), (Events{"up ctrl"}));
    ASSERT_TRUE(master.tryReceive());
    // The function allows two spoken arguments but takes none, so x is still there.
    EXPECT_EQ(context->utterance.pWords.size(), 1u);
}

TEST_F(Functions, KeyPress) {
    struct Case {
        std::vector<std::string> fixed;
        Events events;
        std::string error;
    };
    // Modifiers have to come before the normal key: in t, ctrl the second name counts as another
    // normal key and the call is refused. Refused calls leave no events, so no modifier is left
    // down. The characters ~ and ` are typed as text instead of tapped, still between the
    // modifiers' down and up. Names are case-sensitive, so Enter is unknown, and an empty press
    // does nothing.
    const std::vector<Case> cases{
        {{"ctrl", "shift", "t"}, {"down ctrl", "down shift", "tap t", "up ctrl", "up shift"}, ""},
        {{"t", "ctrl"}, {}, "received more than one normal key"},
        {{"ctrl"}, {"down ctrl", "up ctrl"}, ""},
        {{}, {}, ""},
        {{"~"}, {"type ~"}, ""},
        {{"ctrl", "`"}, {"down ctrl", "type `", "up ctrl"}, ""},
        {{"$"}, {}, "did not receive a key to press"},
        {{"Enter"}, {}, "did not receive a key to press"},
        {{"audio_rewind"}, {"tap audio_rewind"}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(call("keyPress", c.fixed)), c.error);
        EXPECT_EQ(device.take(), c.events);
    }
    // A spoken Z reaches the key lookup as z, since bound words are lower-cased; a fixed name such
    // as Enter above keeps its case and fails.
    EXPECT_EQ(run(call("keyPress", {"ctrl"}, 1), "Z"), "");
    EXPECT_EQ(device.take(), (Events{"down ctrl", "tap z", "up ctrl"}));
}

TEST_F(Functions, KeyRepeat) {
    struct Case {
        std::vector<std::string> fixed;
        std::int64_t utterance;
        std::string words;
        std::int64_t taps;
        std::string error;
    };
    // The repeat count is capped at 100, so 250 gives 100 taps, while 0 is refused instead of
    // being raised to 1. Without a number the key is tapped once, even when a spoken one was
    // allowed. A fixed count may be digits or a number word, as three shows.
    const std::vector<Case> cases{
        {{"down", "250"}, 0, "", 100, ""},
        {{"down", "0"}, 0, "", 0, "received a non-positive repeat value: 0"},
        {{"down", "three"}, 0, "", 3, ""},
        {{"down", "shift"}, 0, "", 0, "did not receive a number: shift"},
        {{"down"}, 1, "four", 4, ""},
        {{"down"}, 1, "", 1, ""},
        {{"down"}, 1, "sideways", 0, "provided a non-number utterance argument: [sideways]"},
        {{"$"}, 0, "", 0, "did not receive a key to press"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(call("keyRepeat", c.fixed, c.utterance), c.words), c.error) << c.fixed[0];
        // Taking the events empties the device, so they are kept here for both counts.
        const Events events = device.take();
        EXPECT_EQ(std::count(events.begin(), events.end(), "tap down"), c.taps) << c.fixed.size();
        // One pause of 5 ms follows each tap, including the last, so the pauses equal the taps.
        EXPECT_EQ(std::count(events.begin(), events.end(), "pause 5"), c.taps);
    }
    EXPECT_EQ(run(call("keyRepeat", {"shift", "~", "2"})), "");
    // The modifier is pressed once around the whole series, not once per repeat.
    EXPECT_EQ(device.take(), (Events{"down shift", "type ~", "pause 5", "type ~", "pause 5", "up shift"}));
}

// A spoken wait is bounded to a minute, with the warning of every other bound.
TEST_F(Functions, SleepIsBoundedToAMinute) {
    struct Case {
        std::vector<std::string> fixed;
        std::string words;
        Events events;
        std::string warning;
    };
    // The bound itself passes without a warning and one more is cut back to it. Ninety thousand is
    // 90 times 1000, so 90000 ms is cut to 60000 in the same way, and the warning names the number
    // asked for, not the one used. A negative wait is neither paused nor warned about.
    const std::vector<Case> cases{
        {{"60000"}, "", {"pause 60000"}, ""},
        {{"60001"}, "", {"pause 60000"}, "Interpreter: WARNING: sleep function received number out of bounds: 60001"},
        {{}, "ninety thousand", {"pause 60000"},
         "Interpreter: WARNING: sleep function received number out of bounds: 90000"},
        {{"9000000000000000"}, "", {"pause 60000"},
         "Interpreter: WARNING: sleep function received number out of bounds: 9000000000000000"},
        {{}, "minus five", {}, ""},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStdout();
        // A spoken argument is allowed only where the row has no fixed one.
        EXPECT_EQ(run(call("sleep", c.fixed, c.fixed.empty() ? 1 : 0), c.words), "");
        // Ends the capture begun above; it has to happen in each round, because a second capture
        // cannot start while one is open.
        const std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(device.take(), c.events) << c.words;
        if (c.warning.empty()) {
            EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
        } else {
            // The line end is part of the search, so a longer number that merely begins with the
            // expected digits does not match.
            EXPECT_NE(log.find(c.warning + "\n"), std::string::npos) << log;
        }
    }
    // A number with more digits than a double keeps is refused rather than read as another.
    EXPECT_EQ(run(call("sleep", {"900000000000000000000000000"}, 0)),
              "could not use the fixed number 900000000000000000000000000: received a number with more digits than "
              "can be kept exactly");
    EXPECT_EQ(run(call("sleep", {}, 1), "12345678901234567890"),
              "could not use the spoken number: received a number with more digits than can be kept exactly");
    // Neither refused number led to a pause, not even one cut to the bound.
    EXPECT_EQ(device.take(), Events{});
}

// A key repeat stops at the quit signal, and its modifiers still go up.
TEST_F(Functions, KeyRepeatStopsAtQuit) {
    // The recorded wait returns false on its third call, which stands for the quit signal. Of the
    // 50 repeats, three taps with their pauses are made, then ctrl goes up.
    quitAtPause = 3;
    EXPECT_EQ(run(call("keyRepeat", {"ctrl", "down", "50"})), "");
    EXPECT_EQ(device.take(), (Events{"down ctrl", "tap down", "pause 5", "tap down", "pause 5", "tap down", "pause 5",
                                     "up ctrl"}));
    // The function reports no error for a repeat cut short; this flag is what carries the quit
    // signal further.
    EXPECT_TRUE(context->quitReceived);
}

TEST_F(Functions, HoldsAndReleaseAll) {
    EXPECT_EQ(run(call("keyHold", {"shift"})), "");
    EXPECT_EQ(lastStates(), (std::vector<std::string>{"auto-spacing", "HOLD-shift"}));
    // Holding needs a real key name, so ~, which keyPress would type as text, is refused.
    EXPECT_EQ(run(call("keyHold", {"~"})), "received an unrecognized key name");
    EXPECT_EQ(run(call("keyHold", {"a", "b"})), "did not receive one argument");
    EXPECT_EQ(run(call("keyRelease", {"shift"})), "");
    EXPECT_EQ(lastStates(), (std::vector<std::string>{"auto-spacing"}));
    // Releasing a key that is not held still sends its up event, as "up alt" in the list below
    // shows.
    EXPECT_EQ(run(call("keyRelease", {"alt"})), "");
    EXPECT_EQ(device.take(), (Events{"down shift", "up shift", "up alt"}));

    EXPECT_EQ(run(call("keyHold", {"shift"})), "");
    EXPECT_EQ(run(call("mouseHold")), "");
    EXPECT_EQ(run(call("autoScrollStart", {"down", "three"})), "");
    std::vector<std::string> states = lastStates();
    // Sorted so that the test does not depend on the order in which holds are listed.
    std::sort(states.begin(), states.end());
    EXPECT_EQ(states, (std::vector<std::string>{"HOLD-mouse", "HOLD-shift", "auto-scrolling", "auto-spacing"}));
    device.take();
    // One call lifts the held key, lets go of the mouse button and stops the scrolling; the state
    // list and the ticker are checked below because stopping the scroll leaves no device event.
    interpreter::releaseAllHolds(*context);
    Events events = device.take();
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (Events{"button up", "up shift"}));
    EXPECT_EQ(lastStates(), (std::vector<std::string>{"auto-spacing"}));
    EXPECT_FALSE(context->holds.scrollTicker.running());
}

TEST_F(Functions, Mouse) {
    struct Case {
        settings::Function f;
        std::string words;
        Events events;
        std::string error;
    };
    // The fake screen is 1920 by 1080, so positions are limited to 0 to 1919 across and 0 to 1079
    // down: minus five by two thousand becomes 0,1079. Moves are limited to the same lengths with
    // their sign kept, so left five thousand gives -1919,0. Up and left are negative. A scroll of
    // 25 is cut to 10, and a scroll of zero sends nothing and is no error.
    const std::vector<Case> cases{
        {call("mouseGo", {}, 3), "minus five by two thousand", {"move 0,1079"}, ""},
        {call("mouseGo", {"ten", "x", "twenty"}), "", {"move 10,20"}, ""},
        {call("mouseMove", {"left", "fifty"}), "", {"moveBy -50,0"}, ""},
        {call("mouseMove", {"left"}, 2), "five thousand", {"moveBy -1919,0"}, ""},
        {call("mouseMove", {"up", "5000"}), "", {"moveBy 0,-1079"}, ""},
        {call("mouseMove", {"down", "one"}), "", {"moveBy 0,1"}, ""},
        {call("mouseMove", {"right", "two"}), "", {"moveBy 2,0"}, ""},
        {call("mouseMove", {"Left", "fifty"}), "", {}, "mouseMove not provided a valid direction"},
        {call("mouseMove", {"left"}, 1), "", {}, "not provided enough utterance arguments"},
        {call("mouseClick", {"double"}), "", {"double left"}, ""},
        {call("mouseClick", {"right"}), "", {"click right"}, ""},
        {call("mouseClick", {"middle"}), "", {"click middle"}, ""},
        {call("mouseClick", {}), "", {}, "was not provided 1 argument"},
        {call("mouseClick", {"left", "right"}), "", {}, "was not provided 1 argument"},
        {call("mouseClick", {"up"}), "", {}, "not provided a valid argument"},
        {call("mouseScroll", {"up", "25"}), "", {"wheel up 10"}, ""},
        {call("mouseScroll", {"down", "zero"}), "", {}, ""},
        {call("mouseScroll", {"sideways", "one"}), "", {}, "does not recognize first argument"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.f, c.words), c.error) << c.f.Name << " " << c.words;
        EXPECT_EQ(device.take(), c.events) << c.f.Name << " " << c.words;
    }
}

TEST_F(Functions, AutoScrollTicksAtItsPeriod) {
    // Shortens the unit behind the scroll period, so the ticks arrive within milliseconds.
    context->holds.autoScrollSecond = std::chrono::milliseconds(5);
    EXPECT_EQ(run(call("autoScrollStart", {"down", "three", "two"})), "");
    EXPECT_EQ(lastStates(), (std::vector<std::string>{"auto-spacing", "auto-scrolling"}));
    for (int tick = 0; tick < 2; ++tick) {
        // The ticker merely signals that time has passed; the wheel turns when scrollTick() is
        // called. Five seconds is an upper limit for a slow machine, not the expected wait.
        auto time = context->holds.scrollTicker.channel().receiveFor(std::chrono::seconds(5));
        ASSERT_TRUE(time);
        interpreter::scrollTick(*context);
    }
    EXPECT_EQ(device.take(), (Events{"wheel down 3", "wheel down 3"}));
    // The arguments are kept in bound form, with three already turned into 3.
    EXPECT_EQ(context->holds.scrollArguments, (std::vector<std::string>{"down", "3"}));

    // A direction that is no direction ticks without effect.
    EXPECT_EQ(run(call("autoScrollStart", {"sideways", "one", "one"})), "");
    // The start call accepts sideways without an error, so the wrong direction shows up only as a
    // tick that turns no wheel.
    ASSERT_TRUE(context->holds.scrollTicker.channel().receiveFor(std::chrono::seconds(5)));
    interpreter::scrollTick(*context);
    EXPECT_TRUE(device.take().empty());

    EXPECT_EQ(run(call("autoScrollStop")), "");
    EXPECT_EQ(lastStates(), (std::vector<std::string>{"auto-spacing"}));
    // The wait covers six of the shortened seconds, and no tick may arrive in it once the scroll
    // has stopped.
    EXPECT_FALSE(context->holds.scrollTicker.channel().receiveFor(std::chrono::milliseconds(30)));
    // Stopping when stopped still publishes.
    EXPECT_EQ(run(call("autoScrollStop")), "");
    // The earlier update was already read, so a list that is not empty must come from the second
    // stop.
    EXPECT_EQ(lastStates(), (std::vector<std::string>{"auto-spacing"}));
}

TEST_F(Functions, AutoScrollBindingErrorKeepsTheRunningScroll) {
    context->holds.autoScrollSecond = std::chrono::milliseconds(5);
    EXPECT_EQ(run(call("autoScrollStart", {"down", "one"})), "");
    // Its arguments fail to bind, so this start must leave the running scroll and its stored
    // arguments as they were.
    EXPECT_EQ(run(call("autoScrollStart", {"down"}, 1), "no"), "provided a non-number utterance argument: [no]");
    EXPECT_TRUE(context->holds.autoScrolling);
    EXPECT_EQ(context->holds.scrollArguments, (std::vector<std::string>{"down", "1"}));
    EXPECT_EQ(run(call("autoScrollStop")), "");
}

}  // namespace
}  // namespace voxmere::testing
