#pragma once
// The guide overlay: a layered, colour-keyed, top-most window over the primary monitor that
// shows the grid, the rulers or the screen labels; only its lines and labels are opaque.

#include <windows.h>

#include <vector>

#include "ui/guide_drawing.h"
#include "ui/windows/win32_support.h"
#include "ui/windows/win32_window_layer.h"
#include "ui/window_views.h"

namespace voxmere::ui::win32 {

class GuideOverlay final : public GuideView {
public:
    explicit GuideOverlay(Win32WindowLayer& layer) : layer_(layer) {}

    bool create();
    HWND window() const { return window_; }
    // GuideView.
    void showGuide(const GuideModel& guide, bool opened) override;
    void hideGuide() override;
    // After a change of the monitor: covers it again.
    void resize();
    void destroy();

    LRESULT onMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    void show();
    void drawGuideWindow(HDC dc);

    Win32WindowLayer& layer_;
    HWND window_ = nullptr;
};

}  // namespace voxmere::ui::win32
