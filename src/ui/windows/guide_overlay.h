#pragma once
// The guide overlay: a layered, colour-keyed, top-most window over the primary monitor that
// shows the grid, the rulers or the screen labels; only its lines and labels are opaque.

#include <windows.h>

#include <vector>

#include "ui/guide_drawing.h"
#include "ui/windows/win32_support.h"
#include "ui/windows/win32_window_layer.h"

namespace voxmere::ui::win32 {

class GuideOverlay {
public:
    explicit GuideOverlay(Win32WindowLayer& layer) : layer_(layer) {}

    bool create();
    HWND window() const { return window_; }
    void open(WindowGuideType type, const GuideRect& rectangle);
    void openScreen(std::vector<ScreenLabel> labels);
    void update(WindowGuideType type, const GuideRect& rectangle);
    // Hides the overlay and forgets its labels.
    void close();
    // After a change of the monitor: covers it again.
    void resize();
    void destroy();

    LRESULT onMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    void show();
    void drawGuideWindow(HDC dc);

    Win32WindowLayer& layer_;
    HWND window_ = nullptr;
    WindowGuideType guideType_ = GUIDE_TYPE_UNSPECIFIED;
    GuideRect guideRectangle_;
    std::vector<ScreenLabel> screenGuideLabels_;
};

}  // namespace voxmere::ui::win32
