#pragma once
// The boundary between the UI service and the operating system's windows. One implementation
// per operating system; everything it does happens on one window thread.
//
// Entry points: initialize and runMessageLoop are called on the window thread; every other
// entry point may be called from any thread, only queues its work for the window thread and
// returns at once. Texts and label lists are passed by value: from the call on they belong to
// the window layer, which releases them once the queued work has been handled, or at once when
// the work cannot be queued (the loop has ended), so nothing leaks either way.
//
// Callbacks: the window layer reports to the UI service only through WindowCallbacks, always
// synchronously on the window thread.

#include <memory>
#include <string>
#include <vector>

#include "ui/window_types.h"

namespace voxmere::ui {

class WindowCallbacks {
public:
    virtual ~WindowCallbacks() = default;
    // The toolbar's close button.
    virtual void goUserShutdown() = 0;
    virtual void goUserClickMicrophoneButton() = 0;
    // A left-button press on the level meter.
    virtual void goUserClickMicrophoneLevel() = 0;
    virtual void goOpenHelp() = 0;
    // At every geometry computation: the primary monitor in pixels and its scaling (1.0 = 96 DPI).
    virtual void goSetMonitorSize(int width, int height, double scaling) = 0;
    // The guide overlay has handled a close and is hidden.
    virtual void goGuideWindowClosed() = 0;
    // One line of the window layer's log, without its prefix.
    virtual void goLogInfo(const std::string& line) = 0;
    // The setup window's Save; returns the text for its status bar once the values are stored.
    virtual std::string goSetupSave(const std::string& threshold, const std::string& gap, bool startAtLogin) = 0;
    // At every geometry computation: true when the button images were rewritten for these sizes.
    virtual bool goProcessImages(int largeSize, int smallSize) = 0;
};

class WindowLayer {
public:
    virtual ~WindowLayer() = default;

    // The name used in the UI service's log lines ("X11", "Win32").
    virtual std::string name() const = 0;

    // Creates the windows (the toolbar is shown a second later). 0 on success, 1 on failure.
    virtual int initialize(int wantWindowHeight, int wantLabelHeight) = 0;
    // Handles queued work and window events until quit; returns the exit code.
    virtual int runMessageLoop() = 0;

    virtual void quit() = 0;
    virtual void updateMicrophone(MicrophoneState state) = 0;
    virtual void updateMicrophoneThreshold(int threshold) = 0;
    // Ten times a second from the microphone task; does not log.
    virtual void updateMicrophoneLevel(int amplitude, bool isUtterance) = 0;
    virtual void updateActiveModes(std::string text) = 0;
    virtual void appendHistory(std::string text) = 0;
    virtual void openMessageBox(std::string title, std::string message) = 0;
    virtual void openSetup(int threshold, int gap, bool startAtLogin, std::string message) = 0;

    // The rectangle is (x, y, x + width, y + height).
    virtual void openGuideWindow(GuideType type, int x, int y, int width, int height) = 0;
    virtual void openScreenGuideWindow(std::vector<ScreenLabel> labels) = 0;
    virtual void updateGuideWindow(GuideType type, int x, int y, int width, int height) = 0;
    virtual void closeGuideWindow() = 0;
};

// The window layer of this operating system.
std::unique_ptr<WindowLayer> makeWindowLayer(WindowCallbacks& callbacks);

}  // namespace voxmere::ui
