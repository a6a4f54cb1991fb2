/*
 * Runs a WindowBridge without real windows and checks which view calls, log lines, model values
 * and callbacks come out of its requests. A request made on the bridge leaves work queued until
 * the test drains it on its own thread, and the views then record each drawing call as a short
 * text. The usual order is therefore request, runAllPosted, then take, which hands over the
 * recorded texts and starts afresh. Saving the setup values is the exception: its result is
 * checked with no draining in between. What the bridge reports outwards lands in the callback
 * recorder, which has to outlive the bridge.
 */
#include "ui/window_bridge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

namespace voxmere::ui {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Keeps the window layer's log lines and the saves and closes it reports.
class LoggedLines : public WindowCallbacks {
public:
    void goUserShutdown() override {}
    void goUserClickMicrophoneButton() override {}
    void goUserClickMicrophoneLevel() override {}
    void goOpenHelp() override {}
    void goSetMonitorSize(int, int, double) override {}
    void goGuideWindowClosed() override { ++guideClosed; }
    void goLogInfo(const std::string& line) override { lines.push_back(line); }
    std::string goSetupSave(const std::string& threshold, const std::string& gap, bool startAtLogin) override {
        // fmt writes the bool as a word, so a save reads like "1234567|1500|true".
        saved.push_back(fmt::format("{}|{}|{}", threshold, gap, startAtLogin));
        // This fixed answer should come back as the setup window's status, whatever values were
        // saved.
        return "Threshold updated. Gap unchanged.";
    }
    bool goProcessImages(int, int) override { return false; }

    std::vector<std::string> lines;
    std::vector<std::string> saved;
    int guideClosed = 0;
};

// Views that record what they are asked to draw, with a level meter 16 × 40 pixels.
class RecordingViews : public ToolbarView, public SetupView, public GuideView {
public:
    // The image is recorded by its enum number, so reordering MicrophoneImage changes the texts
    // the tests expect.
    void showMicrophone(MicrophoneImage image) override { calls.push_back(fmt::format("microphone {}", static_cast<int>(image))); }
    int levelWidth() const override { return 16; }
    int levelHeight() const override { return 40; }
    void redrawLevel() override { calls.push_back("level"); }
    void showModes(const std::string& text) override { calls.push_back("modes " + text); }
    void appendHistory(const std::string& text) override { calls.push_back("history " + text); }
    void showSetup(const SetupModel& setup) override {
        calls.push_back(fmt::format("setup {} {} {} '{}'", setup.threshold, setup.gap, setup.startAtLogin, setup.status));
    }
    void showStatus(const std::string& text) override { calls.push_back("status " + text); }
    void showGuide(const GuideModel& guide, bool opened) override {
        // Type number, label count, then a mark if the guide was opened rather than updated:
        // "guide 4 2 opened" is type 4 with two labels.
        calls.push_back(fmt::format("guide {} {}{}", static_cast<int>(guide.type()), guide.labels().size(),
                                    opened ? " opened" : ""));
    }
    void hideGuide() override { calls.push_back("hide guide"); }

    // Empties the record as it returns it, so the next check sees only later calls.
    std::vector<std::string> take() { return std::exchange(calls, {}); }
    std::vector<std::string> calls;
};

// A bridge whose window thread is the test: posted work runs when the test says so.
class BridgeWithoutWindows final : public WindowBridge {
public:
    explicit BridgeWithoutWindows(WindowCallbacks& callbacks) : WindowBridge(callbacks) {
        // One object plays all three views, which keeps their calls in a single ordered list. It
        // is a member of this class, so it exists only once the base has been constructed; hence
        // the call in the body.
        attachViews(views, views, views);
        // Accepts each message without delivering it anywhere, so the work stays queued until
        // runAllPosted.
        startPosting([](PostedMessage) { return true; });
    }
    // Posting ends here, while the views are still alive: members are destroyed after this body
    // and the base after them.
    ~BridgeWithoutWindows() override { stopPosting(); }
    BridgeWithoutWindows(const BridgeWithoutWindows&) = delete;
    BridgeWithoutWindows& operator=(const BridgeWithoutWindows&) = delete;

    void runAllPosted() {
        while (runPosted()) {
        }
    }

    std::string name() const override { return "Test"; }
    int initialize(int, int) override { return 0; }
    int runMessageLoop() override { return 0; }

    RecordingViews views;
    bool displayLost = false;
    std::vector<std::string> messageBoxes;

private:
    // Lets a test take the display away at any moment; otherwise the bridge's own condition
    // decides.
    bool drawing() const override { return !displayLost && WindowBridge::drawing(); }
    void onQuit() override {}
    void onOpenMessageBox(const std::string& title, const std::string& message) override {
        messageBoxes.push_back(title + ": " + message);
    }
};

// The layer's lines are cut to 255 characters, but a history entry reaches the log whole: its
// outcome comes last, after a phrase of any length.
TEST(WindowBridge, HistoryEntriesAreLoggedWhole) {
    LoggedLines log;
    BridgeWithoutWindows bridge(log);
    // The 300 characters push the outcome beyond position 255, so a cut line would lose it.
    const std::string entry = "\n4. Mimic: \"" + std::string(300, 'x') + "\" -> Interpreter BAD INPUT: broken";
    const std::string modes = "States: \nModes: " + std::string(300, 'm');
    bridge.appendHistory(entry);
    bridge.updateActiveModes(modes);
    bridge.runAllPosted();
    EXPECT_THAT(bridge.views.take(), ElementsAre("history " + entry, "modes " + modes));
    // Both requests log their names when called, ahead of the handlers' lines, which appear once
    // the queue is drained. The cut counts the prefix: its 32 characters leave 223 for the modes
    // text, 16 for the headings and 207 of the 300 letters.
    EXPECT_THAT(log.lines, ElementsAre("appendHistory", "updateActiveModes", "WM_VOXMERE_APPEND_HISTORY: " + entry,
                                       ("WM_VOXMERE_UPDATE_ACTIVE_MODES: " + modes).substr(0, 255)));
}

TEST(WindowBridge, ViewsDrawTheModelsAsRequestsArrive) {
    LoggedLines log;
    BridgeWithoutWindows bridge(log);
    // Drains and empties the record for every request, so each expectation covers that request
    // alone.
    const auto handled = [&](const std::function<void()>& request) {
        request();
        bridge.runAllPosted();
        return bridge.views.take();
    };
    EXPECT_THAT(handled([&] { bridge.updateMicrophone(MicrophoneState::Disable); }), ElementsAre("microphone 0"));
    EXPECT_EQ(bridge.toolbarModel().microphone(), MicrophoneState::Disable);
    EXPECT_THAT(handled([&] { bridge.updateMicrophone(MicrophoneState::Pause); }), ElementsAre("microphone 2"));
    // A new threshold redraws the meter too, although the level has not changed.
    EXPECT_THAT(handled([&] { bridge.updateMicrophoneThreshold(500); }), ElementsAre("level"));
    EXPECT_THAT(handled([&] { bridge.updateMicrophoneLevel(500, true); }), ElementsAre("level"));
    // The same level again leaves the meter as it is.
    EXPECT_THAT(handled([&] { bridge.updateMicrophoneLevel(500, true); }), IsEmpty());
    EXPECT_EQ(bridge.toolbarModel().threshold(), 500);

    EXPECT_THAT(handled([&] { bridge.openSetup(500, 1000, false, ""); }), ElementsAre("setup 500 1000 false ''"));
    bridge.saveSetup("123456789", "1500", true);
    // Only seven characters of a field are kept, so "123456789" is saved as "1234567", while
    // "1500" fits.
    EXPECT_THAT(log.saved, ElementsAre("1234567|1500|true"));
    EXPECT_THAT(bridge.views.take(), ElementsAre("status Threshold updated. Gap unchanged."));
    // The model holds the shortened text and the answer, matching what was saved and shown.
    EXPECT_EQ(bridge.setupModel(), (SetupModel{"1234567", "1500", "Threshold updated. Gap unchanged.", true}));
    // Opened again, the box shows the stored value.
    EXPECT_THAT(handled([&] { bridge.openSetup(500, 1000, true, ""); }), ElementsAre("setup 500 1000 true ''"));

    EXPECT_THAT(handled([&] { bridge.openGuideWindow(GuideType::Grid, 0, 0, 1920, 1080); }),
                ElementsAre("guide 1 0 opened"));
    EXPECT_EQ(bridge.guideModel().rectangle(), (GuideRect{0, 0, 1920, 1080}));
    EXPECT_THAT(handled([&] { bridge.updateGuideWindow(GuideType::Grid, 1280, 0, 640, 360); }), ElementsAre("guide 1 0"));
    // The request gives a position and a size, the model holds edges: 1280 + 640 makes the right
    // edge 1920, and 0 + 360 the bottom 360.
    EXPECT_EQ(bridge.guideModel().rectangle(), (GuideRect{1280, 0, 1920, 360}));
    // Counts as opened even though the grid was still showing, unlike the update before it.
    EXPECT_THAT(handled([&] { bridge.openScreenGuideWindow({{"1", 5, 5}, {"2", 9, 9}}); }), ElementsAre("guide 4 2 opened"));
    EXPECT_THAT(handled([&] { bridge.closeGuideWindow(); }), ElementsAre("hide guide"));
    EXPECT_FALSE(bridge.guideModel().shown());
    EXPECT_TRUE(bridge.guideModel().labels().empty());
    EXPECT_EQ(log.guideClosed, 1);
}

// Without a display the views are left alone, but the models follow, and a close is still
// answered so that a waiting command goes on.
TEST(WindowBridge, ALostDisplayKeepsTheModelsAndDrawsNothing) {
    LoggedLines log;
    BridgeWithoutWindows bridge(log);
    // Set before the first request, so that not one of them may draw.
    bridge.displayLost = true;
    bridge.updateMicrophone(MicrophoneState::On);
    bridge.updateMicrophoneLevel(900, true);
    bridge.appendHistory("\n1. lost");
    bridge.openMessageBox("Voxmere Voice Error", "gone");
    bridge.openSetup(1, 2, false, "");
    bridge.openGuideWindow(GuideType::Grid, 0, 0, 10, 10);
    bridge.closeGuideWindow();
    bridge.runAllPosted();
    bridge.saveSetup("3", "4", false);
    EXPECT_THAT(bridge.views.calls, IsEmpty());
    // The bridge itself holds the box back, since onOpenMessageBox here would record it regardless
    // of the display.
    EXPECT_THAT(bridge.messageBoxes, IsEmpty());
    EXPECT_EQ(bridge.toolbarModel().microphone(), MicrophoneState::On);
    EXPECT_EQ(bridge.toolbarModel().level(), 900);
    EXPECT_EQ(bridge.toolbarModel().history(), "\n1. lost");
    // The values still reach the save callback, though no status can be shown.
    EXPECT_THAT(log.saved, ElementsAre("3|4|false"));
    EXPECT_EQ(log.guideClosed, 1);
}

}  // namespace
}  // namespace voxmere::ui
