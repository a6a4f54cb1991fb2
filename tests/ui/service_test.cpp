/*
 * Drives the user interface service with no real window: requests go in, and the results are read
 * from the calls a fake window layer recorded, the messages on the bus and the printed log. Many
 * tests call dispatch on their own thread; the listener tests run runListener on a second one, end
 * it through UiQuitChannel and join it before reading the service's state. Settings are lambdas
 * over the fixture's fields, so a test steers the service by setting a field. Reading the recorded
 * calls or draining a channel empties it, so a check sees only what came since the last one.
 */
#include "ui/service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "fake_window_layer.h"
#include "messaging/bus.h"

namespace voxmere::ui {
namespace {

using namespace messaging;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Takes what is queued now and stops at the first empty answer instead of waiting, so an idle
// channel gives an empty vector.
template <class T>
std::vector<T> drain(Channel<T>& channel) {
    std::vector<T> items;
    while (auto item = channel.tryReceive()) items.push_back(std::move(*item));
    return items;
}

// A service wired to fakes. The stored threshold and gap start at 500 and 1000, so saving those
// same numbers counts as unchanged.
class ServiceTest : public ::testing::Test {
protected:
    ServiceTest() : service(bus, pointer, fakeSettings()) { service.setWindowLayer(&window); }

    // Setters that follow the dynamic settings' rules closely enough for the service's sake.
    SettingsAccess fakeSettings() {
        // The lambdas capture the fixture, not copies of its values: they read and change its
        // fields at the time of the call, also for the further services that some tests build from
        // fakeSettings().
        SettingsAccess s;
        s.userInterfaceHeight = 47;
        s.labelFontHeight = 14;
        s.microphoneThreshold = 300;
        s.errorMessages = [this] { return warnings; };
        s.getThreshold = [this] { return threshold; };
        s.getGap = [this] { return gap; };
        // The text is recorded before it is judged, so a test sees what the service passed on even
        // when it is refused. Starting at 500, "800" is stored, "500" is unchanged, and an empty
        // text is an error that leaves the value alone. The empty check has to come before
        // std::stoll, which throws on a text without a number.
        s.setThreshold = [this](const std::string& text) -> Result<std::string> {
            thresholdTexts.push_back(text);
            if (text.empty()) return Error("Threshold is empty");
            const std::int64_t value = std::stoll(text);
            if (value == threshold) return "Threshold unchanged.";
            threshold = value;
            return "Threshold updated.";
        };
        // 1250 leaves a remainder of 50 and is refused, so the gap keeps its value; 1500 is
        // stored.
        s.setGap = [this](const std::string& text) -> Result<std::string> {
            gapTexts.push_back(text);
            const std::int64_t value = std::stoll(text);
            if (value % 100 != 0) return Error("Gap must be a multiple of 100.");
            if (value == gap) return "Gap unchanged.";
            gap = value;
            return "Gap updated.";
        };
        s.getStartAtLogin = [this] { return startAtLogin; };
        // The failure is tested first, so a failing settings file leaves startAtLogin as it was.
        // An unchanged value is a success with an empty text, which the service must not turn into
        // a message.
        s.setStartAtLogin = [this](bool enabled) -> Result<std::string> {
            if (settingsFileFails) return Error("ERROR: Start at login update failed.");
            if (enabled == startAtLogin) return std::string();
            startAtLogin = enabled;
            return std::string("Start at login updated.");
        };
        // Records the call even when it is going to fail; an empty entryFailure means success.
        s.applyStartAtLogin = [this](bool enabled) -> MaybeError {
            entryCalls.push_back(enabled);
            return entryFailure;
        };
        return s;
    }

    // A new monitor size can also send the interpreter a scaling request. It is thrown away here
    // so that later checks of that channel do not meet it.
    void setMonitor(int width, int height) {
        service.monitorSizeUpdated(rectangle{0, 0, width, height, 1.0});
        drain(bus.InterpreterChannel);
    }

    // The capture redirects the standard output of the whole process, so lines from a listener
    // thread are caught too, provided they are printed before action returns. That is why the
    // listener tests join their thread inside action.
    std::string log(const std::function<void()>& action) {
        ::testing::internal::CaptureStdout();
        action();
        return ::testing::internal::GetCapturedStdout();
    }

    Bus bus;
    FakeWindowLayer window;
    FakePointer pointer;
    std::string warnings;
    std::int64_t threshold = 500;
    std::int64_t gap = 1000;
    std::vector<std::string> thresholdTexts;
    std::vector<std::string> gapTexts;
    bool startAtLogin = false;
    bool settingsFileFails = false;
    MaybeError entryFailure;
    std::vector<bool> entryCalls;  // what the autostart entry was told, in order
    // Stays the last member: it is built from the bus, the pointer and lambdas over the fields
    // above, so it must be constructed after them and destroyed before them.
    Service service;
};

TEST_F(ServiceTest, MicrophoneRequestsSetTheStateAndShowIt) {
    struct Case {
        UiRequestType type;
        MicrophoneState state;
        const char* call;
        const char* line;
    };
    // One service goes through the four cases in turn, so each request also has to replace the
    // state left by the one before it.
    for (const Case& c : {Case{UiRequestType_MicrophoneDisable, MicrophoneState::Disable, "updateMicrophone Disable", "disable"},
                          Case{UiRequestType_MicrophoneOn, MicrophoneState::On, "updateMicrophone On", "on"},
                          Case{UiRequestType_MicrophoneOff, MicrophoneState::Off, "updateMicrophone Off", "off"},
                          Case{UiRequestType_MicrophonePause, MicrophoneState::Pause, "updateMicrophone Pause", "pause"}}) {
        const std::string lines = log([&] { service.dispatch(UiRequest{.Type = c.type}); });
        EXPECT_EQ(lines, fmt::format("UI: request message for microphone status {}\n", c.line));
        EXPECT_EQ(service.microphoneState(), c.state);
        EXPECT_THAT(window.take(), ElementsAre(c.call));
    }
}

TEST_F(ServiceTest, MicrophoneButtonClicksFollowTheState) {
    struct Case {
        UiRequestType before;  // Unspecified leaves the starting state
        MicrophoneState after;
        std::vector<MicrophoneRequestType> microphone;
        std::vector<InterpreterRequestType> interpreter;
        std::vector<std::string> calls;
        const char* line;
    };
    // A click turns On and Pause into Off, and Off into On; while starting up or disabled it
    // changes nothing and sends nothing. Only going off also tells the interpreter.
    const std::vector<Case> cases = {
        {UiRequestType_Unspecified, MicrophoneState::Unspecified, {}, {}, {}, "ignoring click while starting up"},
        {UiRequestType_MicrophoneDisable, MicrophoneState::Disable, {}, {}, {}, "ignoring click while disabled"},
        {UiRequestType_MicrophoneOn,
         MicrophoneState::Off,
         {MicrophoneRequestType_MicrophoneOff},
         {InterpreterRequestType_MicrophoneClickOff},
         {"updateMicrophone Off"},
         "going off"},
        {UiRequestType_MicrophonePause,
         MicrophoneState::Off,
         {MicrophoneRequestType_MicrophoneOff},
         {InterpreterRequestType_MicrophoneClickOff},
         {"updateMicrophone Off"},
         "going off"},
        {UiRequestType_MicrophoneOff, MicrophoneState::On, {MicrophoneRequestType_MicrophoneOn}, {}, {"updateMicrophone On"}, "going on"},
    };
    for (const Case& c : cases) {
        // The state has to start as Unspecified, which a service used for an earlier case would no
        // longer have. The bus and the window are shared, but each case empties them through its
        // own checks.
        Service fresh(bus, pointer, fakeSettings());
        fresh.setWindowLayer(&window);
        log([&] { fresh.dispatch(UiRequest{.Type = c.before}); });
        // Drops the updateMicrophone call made by reaching the starting state, so that only the
        // click's own calls are compared below.
        window.take();
        const std::string lines = log([&] { fresh.userClickMicrophoneButton(); });
        EXPECT_EQ(lines, fmt::format("UI: goUserClickMicrophoneButton {}\n", c.line));
        EXPECT_EQ(fresh.microphoneState(), c.after) << c.line;
        std::vector<MicrophoneRequestType> microphone;
        for (const auto& r : drain(bus.MicrophoneChannel)) microphone.push_back(r.Type);
        std::vector<InterpreterRequestType> interpreter;
        for (const auto& r : drain(bus.InterpreterChannel)) interpreter.push_back(r.Type);
        EXPECT_EQ(microphone, c.microphone) << c.line;
        EXPECT_EQ(interpreter, c.interpreter) << c.line;
        EXPECT_EQ(window.take(), c.calls) << c.line;
    }
}

TEST_F(ServiceTest, ModeTextListsSortedStatesAndModes) {
    const std::string lines = log([&] {
        service.dispatch(UiRequest{.Type = UiRequestType_ActiveModeUpdate,
                                   .ActiveStates = {"commands-only", "auto-spacing"},
                                   .ActiveModes = {"global"}});
        service.dispatch(UiRequest{.Type = UiRequestType_ActiveModeUpdate, .ActiveModes = {"zeta", "Alpha", "beta"}});
    });
    // The log keeps the names in the order they arrived, while the window's text has them sorted.
    // An empty list still gets its heading, as in "States: ".
    EXPECT_EQ(lines,
              "UI: updating active modes: [commands-only auto-spacing] | [global]\n"
              "UI: updating active modes: [] | [zeta Alpha beta]\n");
    EXPECT_THAT(window.take(), ElementsAre("updateActiveModes States: auto-spacing, commands-only\nModes: global",
                                           "updateActiveModes States: \nModes: Alpha, beta, zeta"));
}

TEST_F(ServiceTest, HistoryEntriesCollectUntilComplete) {
    // Requests without an UtteranceNumber share one entry. Info texts are held back and joined,
    // and the completion adds its own text and shows the whole in a single call. That also empties
    // the entry, so the second completion, with no info before it, shows just "\nalone".
    service.dispatch(UiRequest{.Type = UiRequestType_UtteranceInfo, .Text = "\n1. Recognizer (5ms): "});
    service.dispatch(UiRequest{.Type = UiRequestType_UtteranceInfo, .Text = "\"hello\" -> "});
    EXPECT_THAT(window.take(), IsEmpty());
    service.dispatch(UiRequest{.Type = UiRequestType_UtteranceComplete, .Text = "Hello"});
    service.dispatch(UiRequest{.Type = UiRequestType_UtteranceComplete, .Text = "\nalone"});
    EXPECT_THAT(window.take(),
                ElementsAre("appendHistory \n1. Recognizer (5ms): \"hello\" -> Hello", "appendHistory \nalone"));
}

// Phrases queued while the interpreter is busy open their entries before any is complete: each
// completion goes to the entry of its number.
TEST_F(ServiceTest, NumberedEntriesEachShowTheirOwnResult) {
    // All three entries are opened before the first one is completed. If they shared one buffer,
    // the first result would come out behind all three beginnings and the other two would have
    // none.
    for (std::int64_t n : {1, 2, 3}) {
        service.dispatch(UiRequest{.Type = UiRequestType_UtteranceInfo,
                                   .Text = fmt::format("\n{}. Mimic: \"p{}\" -> ", n, n),
                                   .UtteranceNumber = n});
    }
    EXPECT_THAT(window.take(), IsEmpty());
    for (std::int64_t n : {1, 2, 3}) {
        service.dispatch(UiRequest{.Type = UiRequestType_UtteranceComplete,
                                   .Text = fmt::format("Interpreter: r{}", n),
                                   .UtteranceNumber = n});
    }
    EXPECT_THAT(window.take(), ElementsAre("appendHistory \n1. Mimic: \"p1\" -> Interpreter: r1",
                                           "appendHistory \n2. Mimic: \"p2\" -> Interpreter: r2",
                                           "appendHistory \n3. Mimic: \"p3\" -> Interpreter: r3"));
}

TEST_F(ServiceTest, MessageBoxAndSetup) {
    // Set after the service was built and different from the fixture's starting values, so 640 and
    // 1100 can reach the window only if the settings are read when the request comes. The same
    // holds for startAtLogin, which changes between the two openings. The Unspecified request
    // leaves no call.
    threshold = 640;
    gap = 1100;
    service.dispatch(UiRequest{.Type = UiRequestType_ErrorMessageBox, .Text = "bad mode file"});
    service.dispatch(UiRequest{.Type = UiRequestType_OpenSetup});
    service.dispatch(UiRequest{.Type = UiRequestType_Unspecified});
    startAtLogin = true;
    service.dispatch(UiRequest{.Type = UiRequestType_OpenSetup});
    EXPECT_THAT(window.take(), ElementsAre("openMessageBox Voxmere Voice Error: bad mode file", "openSetup 640 1100 false ''",
                                           "openSetup 640 1100 true ''"));
}

TEST(SetupResponse, JoinsMessagesOrReportsFailures) {
    using Answer = Result<std::string>;
    // One refusal is enough to drop the other field's success text. A refused threshold leaves a
    // space at the end even when nothing follows, and withStartAtLoginAnswer has to cope with that
    // space.
    EXPECT_EQ(setupResponse(Answer("Threshold updated."), Answer("Gap unchanged.")), "Threshold updated. Gap unchanged.");
    EXPECT_EQ(setupResponse(Answer("Threshold updated."), Error("Gap minimum is 500.")), "ERROR: Gap minimum is 500.");
    EXPECT_EQ(setupResponse(Error("Threshold is empty"), Answer("Gap updated.")), "ERROR: Threshold is empty ");
    EXPECT_EQ(setupResponse(Error("Threshold is empty"), Error("Gap is empty")), "ERROR: Threshold is empty Gap is empty");
}

TEST_F(ServiceTest, SetupSaveTrimsStoresAndTellsTheMicrophone) {
    // The blanks and the tab must be gone before the setters see the texts. The response starts
    // empty and is filled in by setupSave.
    setupValues values{" 800\t", "1250 ", ""};
    const std::string lines = log([&] { service.setupSave(values); });
    EXPECT_THAT(thresholdTexts, ElementsAre("800"));
    EXPECT_THAT(gapTexts, ElementsAre("1250"));
    // The two fields are judged separately: 800 is stored and shown although 1250 is refused, but
    // the answer speaks only of the refusal. The microphone still has to be told, because one of
    // its settings did change.
    EXPECT_EQ(values.response, "ERROR: Gap must be a multiple of 100.");
    EXPECT_EQ(threshold, 800);
    EXPECT_EQ(gap, 1000);
    EXPECT_THAT(window.take(), ElementsAre("updateMicrophoneThreshold 800"));
    const auto microphone = drain(bus.MicrophoneChannel);
    ASSERT_EQ(microphone.size(), 1u);
    EXPECT_EQ(microphone[0].Type, MicrophoneRequestType_DynamicSettingsUpdate);
    EXPECT_THAT(lines, HasSubstr("\"800\""));
    EXPECT_THAT(lines, HasSubstr("\"1250\""));
}

TEST(SetupResponse, EndsWithWhatBecameOfStartAtLogin) {
    using Answer = Result<std::string>;
    // An empty answer adds nothing, not even a space. Other answers are set off by exactly one
    // space: it is added after "Gap updated." but not after "Threshold is empty ", which already
    // ends in one.
    EXPECT_EQ(withStartAtLoginAnswer("Threshold unchanged. Gap unchanged.", Answer("")), "Threshold unchanged. Gap unchanged.");
    EXPECT_EQ(withStartAtLoginAnswer("Threshold unchanged. Gap updated.", Answer("Start at login updated.")),
              "Threshold unchanged. Gap updated. Start at login updated.");
    EXPECT_EQ(withStartAtLoginAnswer("ERROR: Threshold is empty ", Error("ERROR: Start at login update failed.")),
              "ERROR: Threshold is empty ERROR: Start at login update failed.");
}

// Saving stores the check box and always brings the autostart entry in line with it; an entry
// that cannot be written is the user's message, and the setting is kept all the same.
TEST_F(ServiceTest, SetupSaveStoresStartAtLoginAndWritesTheEntry) {
    // entry is what writing or removing the autostart entry will answer, and storedAfter and
    // response are what must follow. A failure is worded by the direction: "could not be set" when
    // ticked, "could not be removed" when cleared.
    struct Case {
        const char* name;
        bool storedBefore;
        bool ticked;
        bool fileFails;
        MaybeError entry;
        bool storedAfter;
        std::string response;
    };
    const std::string values = "Threshold unchanged. Gap unchanged.";
    for (const Case& c : {
             Case{"ticked", false, true, false, std::nullopt, true, values + " Start at login updated."},
             Case{"cleared", true, false, false, std::nullopt, false, values + " Start at login updated."},
             Case{"unchanged", false, false, false, std::nullopt, false, values},
             Case{"entry fails", false, true, false, Error("Could not write /home/a/.config/autostart/voxmere.desktop: Permission denied"),
                  true, values + " ERROR: Start at login could not be set: Could not write "
                                 "/home/a/.config/autostart/voxmere.desktop: Permission denied"},
             Case{"removal fails", true, false, false, Error("Could not remove x: Busy"), false,
                  values + " ERROR: Start at login could not be removed: Could not remove x: Busy"},
             Case{"settings file fails", false, true, true, std::nullopt, false,
                  values + " ERROR: Start at login update failed."},
         }) {
        SCOPED_TRACE(c.name);
        startAtLogin = c.storedBefore;
        settingsFileFails = c.fileFails;
        entryFailure = c.entry;
        entryCalls.clear();
        // 500 and 1000 are the stored values, so the first two answers are "unchanged" in every
        // case and only the part about start at login varies.
        setupValues saved{"500", "1000", "", c.ticked};
        const std::string lines = log([&] { service.setupSave(saved); });
        // The entry is told the ticked value exactly once whatever became of the setting: also
        // when nothing changed, and also when the settings file failed, where startAtLogin stays
        // false while the entry is told true.
        EXPECT_THAT(entryCalls, ElementsAre(c.ticked));
        EXPECT_EQ(startAtLogin, c.storedAfter);
        EXPECT_EQ(saved.response, c.response);
        if (c.entry) {
            EXPECT_THAT(lines, HasSubstr(c.entry->message()));
        }
        // Clears what the save queued for the microphone, so messages do not pile up from case to
        // case.
        drain(bus.MicrophoneChannel);
    }
}

TEST_F(ServiceTest, SetupSaveRoundTripThroughTheListener) {
    std::thread listener([&] { service.runListener(true); });
    std::string first;
    std::string second;
    const std::string lines = log([&] {
        // Here 800 replaces 500, 1000 equals the stored gap, and the box goes from false to true.
        // In the second call the box is unchanged and adds nothing, so that answer is just the
        // refusal with its trailing space.
        first = service.goSetupSave("800", "1000", true);
        second = service.goSetupSave("", "1500", true);
        // Sent only once both answers are in. Joining before the checks means the listener no
        // longer touches gap, entryCalls or the window while they are read.
        bus.UiQuitChannel.send(true);
        listener.join();
    });
    EXPECT_EQ(first, "Threshold updated. Gap unchanged. Start at login updated.");
    EXPECT_EQ(second, "ERROR: Threshold is empty ");
    EXPECT_THAT(entryCalls, ElementsAre(true, true));
    EXPECT_EQ(gap, 1500);  // the accepted value is stored even when the other is refused
    // The refused threshold makes no second updateMicrophoneThreshold call, yet both saves send
    // the microphone a message.
    EXPECT_THAT(window.take(), ElementsAre("updateMicrophoneThreshold 800", "quit"));
    EXPECT_EQ(drain(bus.MicrophoneChannel).size(), 2u);
    EXPECT_THAT(lines, HasSubstr("UI: received quit signal\nUI: quitting\n"));
}

TEST_F(ServiceTest, ListenerServesMonitorSizesAndClicks) {
    std::thread listener([&] { service.runListener(true); });
    log([&] {
        service.goSetMonitorSize(1920, 1080, 1.5);
        bus.UiChannel.send(UiRequest{.Type = UiRequestType_MicrophoneOff});
        // Receiving the scaling request first shows that the listener has taken the monitor size,
        // here with its factor 1.5.
        InterpreterRequest scaling = bus.InterpreterChannel.receive();
        EXPECT_EQ(scaling.Type, InterpreterRequestType_ScalingUpdate);
        EXPECT_EQ(scaling.Scaling, 1.5);
        // The click must come after the listener has switched the microphone off.
        std::vector<std::string> calls;
        // The window's list stays empty until the listener has handled the request. A click that
        // overtook it would meet the Unspecified state and be ignored, and the receive for
        // MicrophoneOn below would have nothing to wait for.
        while (calls.empty()) {
            calls = window.take();
            std::this_thread::yield();
        }
        EXPECT_THAT(calls, ElementsAre("updateMicrophone Off"));
        service.goUserClickMicrophoneButton();
        EXPECT_EQ(bus.MicrophoneChannel.receive().Type, MicrophoneRequestType_MicrophoneOn);
        bus.UiQuitChannel.send(true);
        listener.join();
    });
    EXPECT_EQ(service.monitorWidth(), 1920);
    EXPECT_EQ(service.monitorHeight(), 1080);
    EXPECT_EQ(service.microphoneState(), MicrophoneState::On);
}

// The meter shows the present: levels that arrived while the listener was busy collapse into the
// newest one.
TEST_F(ServiceTest, ListenerShowsTheNewestMicrophoneLevel) {
    // Both levels are queued before the listener starts, so it finds them together and shows only
    // 250. Sent to a running listener, 100 could be shown first and the check would depend on
    // timing.
    bus.MicrophoneLevelChannel.send(MicrophoneLevel{100, true});
    bus.MicrophoneLevelChannel.send(MicrophoneLevel{250, false});
    std::thread listener([&] { service.runListener(true); });
    log([&] {
        std::vector<std::string> calls;
        while (calls.empty()) {
            calls = window.take();
            std::this_thread::yield();
        }
        EXPECT_THAT(calls, ElementsAre("updateMicrophoneLevel 250 0"));
        // The earlier levels are used up by now, so a single new one must be shown without waiting
        // for another.
        bus.MicrophoneLevelChannel.send(MicrophoneLevel{900, true});
        calls.clear();
        while (calls.empty()) {
            calls = window.take();
            std::this_thread::yield();
        }
        EXPECT_THAT(calls, ElementsAre("updateMicrophoneLevel 900 1"));
        bus.UiQuitChannel.send(true);
        listener.join();
    });
}

TEST_F(ServiceTest, ListenerWithoutWindowsServesOnlyItsQuit) {
    // Both messages wait before the listener starts, so it would have the chance to take them.
    // Passing false must leave them in their channels and the state untouched, while the quit
    // still ends the thread.
    bus.UiChannel.send(UiRequest{.Type = UiRequestType_MicrophoneOn});
    bus.MicrophoneLevelChannel.send(MicrophoneLevel{100, true});
    std::thread listener([&] { service.runListener(false); });
    log([&] {
        bus.UiQuitChannel.send(true);
        listener.join();
    });
    EXPECT_EQ(bus.UiChannel.size(), 1u);
    EXPECT_TRUE(bus.MicrophoneLevelChannel.tryReceive());
    EXPECT_EQ(service.microphoneState(), MicrophoneState::Unspecified);
}

TEST_F(ServiceTest, CallbacksSendTheirRequests) {
    // No listener runs here, so what the callbacks send stays queued and can be read on this
    // thread. A click on the level asks for the setup window through the service's own UiChannel,
    // and a monitor size is only passed on, not yet stored.
    log([&] {
        service.goUserShutdown();
        service.goUserClickMicrophoneLevel();
        service.goOpenHelp();
        service.goSetMonitorSize(1280, 720, 1.25);
    });
    EXPECT_EQ(bus.MasterChannel.receive().Type, MasterRequestType_Quit);
    EXPECT_EQ(bus.UiChannel.receive().Type, UiRequestType_OpenSetup);
    EXPECT_EQ(bus.InterpreterChannel.receive().Type, InterpreterRequestType_OpenHelp);
    const rectangle size = service.monitorSizeChannel().receive();
    EXPECT_EQ(size, (rectangle{0, 0, 1280, 720, 1.25}));
    // The percent sign must come out as it went in: the text is printed, not used as a format.
    EXPECT_EQ(log([&] { service.goLogInfo("line 100%"); }), "Fake: line 100%\n");
    EXPECT_EQ(log([&] { service.goSetMonitorSize(1, 2, 1.0); }), "UI: received monitor size: 1x2, scaling: 1.000000\n");
    service.monitorSizeChannel().receive();
}

TEST_F(ServiceTest, GridGuideNarrowsTowardsTheSelectedCell) {
    // The grid starts from the whole monitor, so its size has to be known before the guide opens;
    // the pointer then goes to the centre, 960, 540.
    setMonitor(1920, 1080);
    service.dispatch(UiRequest{.Type = UiRequestType_OpenGuideGrid});
    EXPECT_EQ(service.guideType(), GuideType::Grid);
    EXPECT_EQ(pointer.moves.back(), std::make_pair(960, 540));
    service.dispatch(UiRequest{.Type = UiRequestType_SelectGuide, .GuideSelection = 3});
    // A cell is 1920 / 3 = 640 by 1080 / 3 = 360, and cell 3 ends the top row, so it starts at x =
    // 1280 and its centre is 1600, 180.
    EXPECT_EQ(service.guideRectangle(), (rectangle{1280, 0, 640, 360, 0}));
    EXPECT_EQ(pointer.moves.back(), std::make_pair(1600, 180));
    service.dispatch(UiRequest{.Type = UiRequestType_SelectGuide, .GuideSelection = 5});
    // Whole-number division drops the remainder: 640 / 3 = 213, so the middle cell starts at 1280
    // + 213 = 1493 and its centre is 1493 + 106 = 1599, one pixel left of the previous centre.
    EXPECT_EQ(service.guideRectangle(), (rectangle{1493, 120, 213, 120, 0}));
    EXPECT_EQ(pointer.moves.back(), std::make_pair(1599, 180));
    const std::string lines =
        log([&] { service.dispatch(UiRequest{.Type = UiRequestType_SelectGuide, .GuideSelection = 0}); });
    // A selection outside the grid is logged and dropped: the rectangle stays, and the list of
    // calls below has no update for it.
    EXPECT_EQ(lines, "UI: Updating mouse guide window: 0\nUI: grid guide update provided invalid selection: 0\n");
    EXPECT_EQ(service.guideRectangle(), (rectangle{1493, 120, 213, 120, 0}));
    EXPECT_THAT(window.take(), ElementsAre("openGuideWindow 1 0 0 1920 1080", "updateGuideWindow 1 1280 0 640 360",
                                           "updateGuideWindow 1 1493 120 213 120"));
}

TEST(NarrowGrid, CellsInRowsOfThree) {
    const rectangle whole{0, 0, 900, 600, 0};
    struct Case {
        std::int64_t s;
        rectangle want;
    };
    // Cells count from 1 along the rows. Cell 6 is in column (6 − 1) mod 3 = 2 and row (6 − 1) / 3
    // = 1, hence 600, 200.
    for (const Case& c : {Case{1, {0, 0, 300, 200, 0}}, Case{2, {300, 0, 300, 200, 0}}, Case{3, {600, 0, 300, 200, 0}},
                          Case{4, {0, 200, 300, 200, 0}}, Case{6, {600, 200, 300, 200, 0}},
                          Case{7, {0, 400, 300, 200, 0}}, Case{9, {600, 400, 300, 200, 0}}}) {
        EXPECT_EQ(narrowGrid(whole, c.s), c.want) << c.s;
    }
    EXPECT_EQ(narrowGrid(whole, 0), std::nullopt);
    EXPECT_EQ(narrowGrid(whole, 10), std::nullopt);
    // After enough selections the cells are 0 pixels wide and stay there.
    rectangle r{0, 0, 1920, 1080, 0};
    // The width goes 640, 213, 71, 23, 7, 2, 0 and the height 360, 120, 40, 13, 4, 1, 0. Both are
    // 0 after seven steps, so the eighth checks that an empty rectangle still gives a result to
    // dereference.
    for (int i = 0; i < 8; ++i) r = *narrowGrid(r, 9);
    EXPECT_EQ(r.width, 0);
    EXPECT_EQ(r.height, 0);
}

TEST_F(ServiceTest, PixelsGuideAlternatesBetweenRulers) {
    setMonitor(1920, 1080);
    // The rulers start at the pointer, and opening them must not move it, unlike the grid.
    pointer.x = 500;
    pointer.y = 400;
    service.dispatch(UiRequest{.Type = UiRequestType_OpenGuidePixels});
    EXPECT_EQ(service.guideType(), GuideType::Vertical);
    EXPECT_TRUE(pointer.moves.empty());
    // The vertical ruler takes an x and keeps y, the horizontal one takes a y and keeps x, and
    // each selection switches to the other. So 350 leads to 350, 400, and 600 then leads to 350,
    // 600.
    service.dispatch(UiRequest{.Type = UiRequestType_SelectGuide, .GuideSelection = 350});
    EXPECT_EQ(pointer.moves.back(), std::make_pair(350, 400));
    EXPECT_EQ(service.guideType(), GuideType::Horizontal);
    service.dispatch(UiRequest{.Type = UiRequestType_SelectGuide, .GuideSelection = 600});
    EXPECT_EQ(pointer.moves.back(), std::make_pair(350, 600));
    EXPECT_EQ(service.guideType(), GuideType::Vertical);
    EXPECT_THAT(window.take(), ElementsAre("openGuideWindow 3 500 400 1920 1080", "updateGuideWindow 2 350 400 1920 1080",
                                           "updateGuideWindow 3 350 600 1920 1080"));
}

TEST_F(ServiceTest, ScreenGuideNumbersItsLabelsFromOne) {
    setMonitor(1920, 1080);
    service.dispatch(UiRequest{.Type = UiRequestType_OpenGuideScreen, .ScreenLabels = {{10, 20}, {300, 5}}});
    // An empty list still opens the window, just without labels.
    service.dispatch(UiRequest{.Type = UiRequestType_OpenGuideScreen});
    EXPECT_EQ(service.guideType(), GuideType::Screen);
    EXPECT_THAT(window.take(), ElementsAre("openScreenGuideWindow 1@10,20 2@300,5", "openScreenGuideWindow"));
    const std::string lines =
        log([&] { service.dispatch(UiRequest{.Type = UiRequestType_SelectGuide, .GuideSelection = 1}); });
    // The service does not handle a selection on the screen guide as it does for the grid and the
    // rulers: it logs the type, 4, and makes no window call.
    EXPECT_EQ(lines, "UI: Updating mouse guide window: 1\nUI: update guide received unexpected guide type: 4\n");
    EXPECT_THAT(window.take(), IsEmpty());
}

TEST_F(ServiceTest, UnexpectedGuideTypeIsOnlyLogged) {
    // The horizontal ruler is reached only by a selection on the vertical one. Asked to open it
    // directly, the service must leave the guide type and the window alone.
    const std::string lines = log([&] { service.openGuideWindow(GuideType::Horizontal, {}); });
    EXPECT_EQ(lines, "UI: guide open received unexpected guide type: 2\n");
    EXPECT_EQ(service.guideType(), GuideType::Unspecified);
    EXPECT_THAT(window.take(), IsEmpty());
}

TEST_F(ServiceTest, CloseAnswersThroughTheStoredReplyChannel) {
    setMonitor(1920, 1080);
    service.dispatch(UiRequest{.Type = UiRequestType_OpenGuideGrid});
    auto reply = makeCloseGuideReply();
    // The request only stores the reply channel and asks the window to close; the answer is sent
    // when the window reports that it has closed. The guide type is reset at once, without waiting
    // for that report.
    service.dispatch(UiRequest{.Type = UiRequestType_CloseGuide, .CloseGuideChannel = reply});
    EXPECT_EQ(service.guideType(), GuideType::Unspecified);
    EXPECT_EQ(log([&] { service.goGuideWindowClosed(); }), "UI: guide window closed\n");
    // A second report finds the slot full and does not wait.
    log([&] { service.goGuideWindowClosed(); });
    // Two reports left a single true: the first read takes it and the second finds nothing.
    EXPECT_EQ(reply->tryReceive(), std::optional<bool>(true));
    EXPECT_EQ(reply->tryReceive(), std::nullopt);

    // Opening a new guide forgets the old reply channel.
    service.dispatch(UiRequest{.Type = UiRequestType_OpenGuideGrid});
    // This report belongs to the new guide, for which nobody asked to be answered, so the old
    // channel must stay empty.
    log([&] { service.goGuideWindowClosed(); });
    EXPECT_EQ(reply->tryReceive(), std::nullopt);
    EXPECT_THAT(window.take(), ElementsAre("openGuideWindow 1 0 0 1920 1080", "closeGuideWindow",
                                           "openGuideWindow 1 0 0 1920 1080"));
}

TEST_F(ServiceTest, WindowThreadReportsAFailedStartAndAsksToQuit) {
    window.initializeResult = 1;
    // An optional tells "never called" apart from a reported false, as whoever waits for the start
    // must hear of a failure too.
    std::optional<bool> reported;
    const std::string lines = log([&] { service.runWindowThread([&](bool ok) { reported = ok; }); });
    EXPECT_EQ(reported, std::optional<bool>(false));
    EXPECT_EQ(lines, "UI: initializing Fake UI\nUI: user interface failed to initialize\n");
    EXPECT_EQ(bus.MasterChannel.tryReceive()->Type, MasterRequestType_Quit);
    // After a result other than 0 nothing more is asked of the window: no threshold, no message
    // box and no message loop.
    EXPECT_THAT(window.take(), ElementsAre("initialize 47 14"));
}

TEST_F(ServiceTest, WindowThreadShowsThresholdAndWarningsThenRuns) {
    warnings = "duplicate phrase";
    std::optional<bool> reported;
    const std::string lines = log([&] { service.runWindowThread([&](bool ok) { reported = ok; }); });
    EXPECT_EQ(reported, std::optional<bool>(true));
    EXPECT_EQ(lines,
              "UI: initializing Fake UI\nUI: user interface successfully initialized\n"
              "UI: Fake UI finished with code: 0\n");
    // The order matters: the threshold and the warnings are shown before the message loop takes
    // over the thread. The 300 is the microphoneThreshold field of the settings, not the 500 that
    // getThreshold gives.
    EXPECT_THAT(window.take(), ElementsAre("initialize 47 14", "updateMicrophoneThreshold 300",
                                           "openMessageBox Voxmere Voice Error: duplicate phrase", "runMessageLoop"));
    EXPECT_FALSE(bus.MasterChannel.tryReceive());
}

TEST_F(ServiceTest, FailedImagePreparationAsksToQuit) {
    Service elsewhere(bus, pointer, fakeSettings(), "/nonexistent-directory");
    elsewhere.setWindowLayer(&window);
    // Starts as true, so that the false below can only come from the call.
    bool result = true;
    const std::string lines = log([&] { result = elsewhere.goProcessImages(40, 18); });
    EXPECT_FALSE(result);
    EXPECT_THAT(lines, HasSubstr("UI: failed to process images: failed to process image images/"));
    EXPECT_THAT(lines, HasSubstr("failed to open input file: "));
    EXPECT_EQ(bus.MasterChannel.tryReceive()->Type, MasterRequestType_Quit);
}

// The program's service holds its pointer control and window layer for as long as it lives, and
// lets the layer, which calls back into the service, go first.
TEST(ProgramService, OwnsItsPointerAndWindowLayerAndReleasesTheLayerFirst) {
    // Declared first so that it outlives the service: the destructors of both fakes write their
    // names into it.
    std::vector<std::string> released;
    struct Pointer : FakePointer {
        explicit Pointer(std::vector<std::string>& log) : log_(log) {}
        ~Pointer() override { log_.push_back("pointer"); }
        std::vector<std::string>& log_;
    };
    struct Window : FakeWindowLayer {
        explicit Window(std::vector<std::string>& log) : log_(log) {}
        ~Window() override { log_.push_back("window"); }
        std::vector<std::string>& log_;
    };
    Bus bus;
    auto pointer = std::make_unique<Pointer>(released);
    // Moving the unique_ptr hands over ownership but leaves the object where it is, so this
    // reference and windowSeen stay usable until the service is reset, and must not be used after
    // that.
    Pointer& pointerSeen = *pointer;
    auto service = std::make_unique<Service>(bus, std::move(pointer), SettingsAccess{});
    auto window = std::make_unique<Window>(released);
    Window& windowSeen = *window;
    service->adoptWindowLayer(std::move(window));

    service->monitorSizeUpdated(rectangle{0, 0, 1920, 1080, 1.0});
    // Moves the pointer away first, so that the last move, to 960, 540, is the one made by opening
    // the grid.
    pointerSeen.moveTo(10, 10);
    ::testing::internal::CaptureStdout();
    service->openGuideWindow(GuideType::Grid, {});
    ::testing::internal::GetCapturedStdout();
    EXPECT_THAT(windowSeen.take(), ElementsAre("openGuideWindow 1 0 0 1920 1080"));
    EXPECT_EQ(pointerSeen.moves.back(), std::make_pair(960, 540));
    // Nothing may be released while the service lives; the reset then destroys the layer before
    // the pointer.
    EXPECT_THAT(released, IsEmpty());
    service.reset();
    EXPECT_THAT(released, ElementsAre("window", "pointer"));
}

}  // namespace
}  // namespace voxmere::ui
