/*
 * Supplies a window layer without windows. initialize logs one line and reports failure, the
 * message loop returns at once, and closing a guide is still reported back to the service.
 */
#include "log/log.h"
#include "ui/window_layer.h"

namespace voxmere::ui {
namespace {

// The Win32 windows are not built yet: initialisation fails, so the program asks to quit at
// start instead of running without a toolbar.
class MissingWindowLayer : public WindowLayer {
public:
    explicit MissingWindowLayer(WindowCallbacks& callbacks) : callbacks_(callbacks) {}
    std::string name() const override { return "Win32"; }
    int initialize(int, int) override {
        callbacks_.goLogInfo("the Win32 window layer is not available in this build");
        // Non-zero means failure to the caller; the log line above gives the reason.
        return 1;
    }
    int runMessageLoop() override { return 0; }
    void quit() override {}
    void updateMicrophone(WindowMicrophoneState) override {}
    void updateMicrophoneThreshold(int) override {}
    void updateMicrophoneLevel(int, int) override {}
    void updateActiveModes(std::string) override {}
    void appendHistory(std::string) override {}
    void openMessageBox(std::string, std::string) override {}
    void openSetup(int, int, std::string) override {}
    void pressKey() override {}
    void openGuideWindow(WindowGuideType, int, int, int, int) override {}
    void openScreenGuideWindow(std::vector<ScreenLabel>) override {}
    void updateGuideWindow(WindowGuideType, int, int, int, int) override {}
    // With no queue here, the callback runs on the caller's thread before this returns, so a close
    // request still gets its answer.
    void closeGuideWindow() override { callbacks_.goGuideWindowClosed(); }

private:
    // Not owned: the callbacks object must outlive the layer.
    WindowCallbacks& callbacks_;
};

}  // namespace

std::unique_ptr<WindowLayer> makeWindowLayer(WindowCallbacks& callbacks) {
    return std::make_unique<MissingWindowLayer>(callbacks);
}

}  // namespace voxmere::ui
