#pragma once
// The part of a window layer that other threads call: every entry point writes its log line and
// queues its work for the window thread, which logs the message it handles, brings the window
// models up to date and tells the layer's views what changed. The log lines and the models are
// the same on every operating system (tests read them), so they live only here; a layer supplies
// the wake-up and the views that draw.

#include <string>
#include <vector>

#include "ui/posted_work.h"
#include "ui/window_layer.h"
#include "ui/window_models.h"
#include "ui/window_views.h"

namespace voxmere::ui {

class WindowBridge : public WindowLayer {
public:
    explicit WindowBridge(WindowCallbacks& callbacks) : callbacks_(callbacks) {}

    void quit() final;
    void updateMicrophone(MicrophoneState state) final;
    void updateMicrophoneThreshold(int threshold) final;
    void updateMicrophoneLevel(int amplitude, bool isUtterance) final;
    void updateActiveModes(std::string text) final;
    void appendHistory(std::string text) final;
    void openMessageBox(std::string title, std::string message) final;
    void openSetup(int threshold, int gap, bool startAtLogin, std::string message) final;
    void openGuideWindow(GuideType type, int x, int y, int width, int height) final;
    void openScreenGuideWindow(std::vector<ScreenLabel> labels) final;
    void updateGuideWindow(GuideType type, int x, int y, int width, int height) final;
    void closeGuideWindow() final;

    // The models, on the window thread.
    const ToolbarModel& toolbarModel() const { return toolbar_; }
    const SetupModel& setupModel() const { return setup_; }
    const GuideModel& guideModel() const { return guide_; }

    // The setup window's Save with the fields as typed and the check box as ticked, on the window
    // thread: the service stores the values and its answer goes to the status bar.
    void saveSetup(const std::string& typedThreshold, const std::string& typedGap, bool startAtLogin);

    // Runs work on the window thread after everything posted before it (for tests).
    void runOnWindowThread(std::function<void()> work) { post(PostedMessage::UpdateMicrophoneLevel, std::move(work)); }

protected:
    // The views that draw the models; they live as long as the layer.
    void attachViews(ToolbarView& toolbar, SetupView& setup, GuideView& guide) {
        toolbarView_ = &toolbar;
        setupView_ = &setup;
        guideView_ = &guide;
    }
    // Whether the views are called: not before they are attached, nor once their display is
    // gone (a layer says so by overriding this); the models follow every request regardless.
    virtual bool drawing() const { return toolbarView_ != nullptr; }

    // One line of the window layer's log, cut to the length its lines have always had.
    void logInfo(const std::string& line) { callbacks_.goLogInfo(line.size() > 255 ? line.substr(0, 255) : line); }
    // A failure with the system's explanation, when there is one.
    void logError(const std::string& what, const std::string& systemText = {}) {
        callbacks_.goLogInfo("SYSTEM ERROR: " + what + ": " + systemText);
    }
    WindowCallbacks& callbacks() { return callbacks_; }

    // Posting starts once the windows exist and stops when the loop has ended.
    void startPosting(PostedWork::Wake wake) { posted_.open(std::move(wake)); }
    void stopPosting() { posted_.close(); }
    // On the window thread, once per wake-up.
    bool runPosted() { return posted_.runNext(); }
    // On the window thread without a loop of its own: the next item, once there is one; false
    // once posting has stopped.
    bool runPostedWaiting() { return posted_.runNextWaiting(); }
    std::size_t postedHandled() const { return posted_.handled(); }

    // The layer's own handlers, on the window thread.
    virtual void onQuit() = 0;
    virtual void onOpenMessageBox(const std::string& title, const std::string& message) = 0;

    // Queues work for the window thread; released unrun when it cannot be delivered.
    void post(PostedMessage message, std::function<void()> work) { posted_.post(message, std::move(work)); }

private:
    void showGuide(bool opened);

    WindowCallbacks& callbacks_;
    PostedWork posted_;
    ToolbarModel toolbar_;
    SetupModel setup_;
    GuideModel guide_;
    ToolbarView* toolbarView_ = nullptr;
    SetupView* setupView_ = nullptr;
    GuideView* guideView_ = nullptr;
};

}  // namespace voxmere::ui
