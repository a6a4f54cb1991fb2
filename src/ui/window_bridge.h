#pragma once
// The part of a window layer that other threads call: every entry point writes its log line and
// queues its work for the window thread, which logs the message it handles and calls the
// layer's handler. The log lines are the same on every operating system (tests read them), so
// they are written only here; a layer supplies the wake-up and draws.

#include <string>
#include <vector>

#include "ui/posted_work.h"
#include "ui/window_layer.h"

namespace voxmere::ui {

class WindowBridge : public WindowLayer {
public:
    explicit WindowBridge(WindowCallbacks& callbacks) : callbacks_(callbacks) {}

    void quit() final;
    void updateMicrophone(WindowMicrophoneState state) final;
    void updateMicrophoneThreshold(int threshold) final;
    void updateMicrophoneLevel(int amplitude, bool isUtterance) final;
    void updateActiveModes(std::string text) final;
    void appendHistory(std::string text) final;
    void openMessageBox(std::string title, std::string message) final;
    void openSetup(int threshold, int gap, std::string message) final;
    void openGuideWindow(WindowGuideType type, int x, int y, int width, int height) final;
    void openScreenGuideWindow(std::vector<ScreenLabel> labels) final;
    void updateGuideWindow(WindowGuideType type, int x, int y, int width, int height) final;
    void closeGuideWindow() final;

protected:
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

    // The handlers, on the window thread; texts and labels are theirs.
    virtual void onQuit() = 0;
    virtual void onUpdateMicrophone(WindowMicrophoneState state) = 0;
    virtual void onUpdateMicrophoneThreshold(int threshold) = 0;
    virtual void onUpdateMicrophoneLevel(int amplitude, bool isUtterance) = 0;
    virtual void onUpdateActiveModes(const std::string& text) = 0;
    virtual void onAppendHistory(const std::string& text) = 0;
    virtual void onOpenMessageBox(const std::string& title, const std::string& message) = 0;
    virtual void onOpenSetup(int threshold, int gap, const std::string& message) = 0;
    virtual void onOpenGuide(WindowGuideType type, const GuideRect& rectangle) = 0;
    virtual void onOpenScreenGuide(std::vector<ScreenLabel> labels) = 0;
    virtual void onUpdateGuide(WindowGuideType type, const GuideRect& rectangle) = 0;
    // Hides the overlay and forgets its labels; the bridge then calls back.
    virtual void onCloseGuide() = 0;

    // Queues work for the window thread; released unrun when it cannot be delivered.
    void post(PostedMessage message, std::function<void()> work) { posted_.post(message, std::move(work)); }

private:

    WindowCallbacks& callbacks_;
    PostedWork posted_;
};

}  // namespace voxmere::ui
