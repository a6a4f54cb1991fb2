#pragma once
// The Win32 window layer: the toolbar docked as a shell app bar, the setup window and the
// click-through guide overlay, all run by one message loop on the window thread. Requests from
// other threads arrive as the WM_APP messages of the bridge; every text goes through the wide
// (UTF-16) API.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/geometry.h"
#include "ui/window_bridge.h"

namespace voxmere::ui {

namespace win32 {
class Toolbar;
class SetupWindow;
class GuideOverlay;
}  // namespace win32

// The private message the shell sends the app bar; the others are those of PostedMessage.
inline constexpr UINT WM_VOXMERE_APPBAR_CALLBACK = WM_APP + static_cast<UINT>(PostedMessage::AppbarCallback);

// What every window of the layer lays itself out by; window thread only.
struct Win32Display {
    int screenWidth = 0;
    int screenHeight = 0;
    int dpi = DefaultDPI;
    int labelHeight = 10;
    PrimaryWindowGeometry primary;
    SetupWindowGeometry setup;
};

class Win32WindowLayer : public WindowBridge {
public:
    explicit Win32WindowLayer(WindowCallbacks& callbacks);
    ~Win32WindowLayer() override;

    std::string name() const override { return "Win32"; }
    int initialize(int wantWindowHeight, int wantLabelHeight) override;
    int runMessageLoop() override;

    // For the windows of the layer, on the window thread.
    using WindowBridge::callbacks;
    using WindowBridge::logError;
    using WindowBridge::logInfo;
    // A failed call with GetLastError's explanation.
    void logSystemError(const std::string& what);
    HINSTANCE instance() const { return instance_; }
    Win32Display& display() { return display_; }
    HCURSOR handCursor() const { return handCursor_; }
    HFONT controlFont() const;
    // Whether a message is one of the bridge's requests; then runs the oldest one.
    bool handlePosted(UINT message);
    // The three kinds of geometry computation: at start and after a shell change (all 0), for
    // the rectangle the shell approved (dpi 0), after a DPI change (x, y, w, h 0).
    void updateGeometry(int x, int y, int w, int h, int dpi);
    win32::Toolbar& toolbar() { return *toolbar_; }
    win32::SetupWindow& setupWindow() { return *setup_; }
    win32::GuideOverlay& guideOverlay() { return *guide_; }

private:
    int getMonitorInfo();
    HWND windowFor(PostedMessage message) const;

    void onQuit() override;
    void onOpenMessageBox(const std::string& title, const std::string& message) override;

    HINSTANCE instance_ = nullptr;
    HCURSOR handCursor_ = nullptr;
    HMODULE richEdit_ = nullptr;
    Win32Display display_;
    std::unique_ptr<win32::Toolbar> toolbar_;
    std::unique_ptr<win32::SetupWindow> setup_;
    std::unique_ptr<win32::GuideOverlay> guide_;
};

}  // namespace voxmere::ui
