#include "ui/window_bridge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace voxmere::ui {
namespace {

using ::testing::ElementsAre;

// Keeps the window layer's log lines; nothing else is called here.
class LoggedLines : public WindowCallbacks {
public:
    void goUserShutdown() override {}
    void goUserClickMicrophoneButton() override {}
    void goUserClickMicrophoneLevel() override {}
    void goOpenHelp() override {}
    void goSetMonitorSize(int, int, double) override {}
    void goGuideWindowClosed() override {}
    void goLogInfo(const std::string& line) override { lines.push_back(line); }
    std::string goSetupSave(const std::string&, const std::string&) override { return {}; }
    bool goProcessImages(int, int) override { return false; }

    std::vector<std::string> lines;
};

// A bridge whose window thread is the test: posted work runs when the test says so.
class BridgeWithoutWindows final : public WindowBridge {
public:
    explicit BridgeWithoutWindows(WindowCallbacks& callbacks) : WindowBridge(callbacks) {
        startPosting([](PostedMessage) { return true; });
    }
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
    std::vector<std::string> history;

private:
    void onQuit() override {}
    void onUpdateMicrophone(WindowMicrophoneState) override {}
    void onUpdateMicrophoneThreshold(int) override {}
    void onUpdateMicrophoneLevel(int, bool) override {}
    void onUpdateActiveModes(const std::string&) override {}
    void onAppendHistory(const std::string& text) override { history.push_back(text); }
    void onOpenMessageBox(const std::string&, const std::string&) override {}
    void onOpenSetup(int, int, const std::string&) override {}
    void onOpenGuide(WindowGuideType, const GuideRect&) override {}
    void onOpenScreenGuide(std::vector<ScreenLabel>) override {}
    void onUpdateGuide(WindowGuideType, const GuideRect&) override {}
    void onCloseGuide() override {}
};

// The layer's lines are cut to 255 characters, but a history entry reaches the log whole: its
// outcome comes last, after a phrase of any length.
TEST(WindowBridge, HistoryEntriesAreLoggedWhole) {
    LoggedLines log;
    BridgeWithoutWindows bridge(log);
    const std::string entry = "\n4. Mimic: \"" + std::string(300, 'x') + "\" -> Interpreter BAD INPUT: broken";
    const std::string modes = "States: \nModes: " + std::string(300, 'm');
    bridge.appendHistory(entry);
    bridge.updateActiveModes(modes);
    bridge.runAllPosted();
    EXPECT_THAT(bridge.history, ElementsAre(entry));
    EXPECT_THAT(log.lines, ElementsAre("appendHistory", "updateActiveModes", "WM_VOXMERE_APPEND_HISTORY: " + entry,
                                       ("WM_VOXMERE_UPDATE_ACTIVE_MODES: " + modes).substr(0, 255)));
}

}  // namespace
}  // namespace voxmere::ui
