/*
 * Paints the current guide over the whole primary monitor: a key-coloured background with lines
 * and labels on top. The view calls draw nothing themselves; they invalidate the window, and
 * WM_PAINT then reads the guide model through the layer and paints the complete picture again.
 * Where things go is worked out by drawGuide, which measures text through a callback tied to the
 * device context being painted. The window handle is set by create and cleared in WM_DESTROY, and
 * resize and destroy test it first.
 */
#include "ui/windows/guide_overlay.h"

#include <algorithm>
#include <cstdlib>

#include "platform/utf16.h"
#include "ui/windows/win32_controls.h"

namespace voxmere::ui::win32 {
namespace {

// The background wherever there is no line or label. The pen and label colours must stay different
// from it, or those pixels would count as background too.
const COLORREF KeyRed = RGB(255, 0, 0);
const COLORREF LabelBackground = RGB(255, 255, 128);
const COLORREF LabelForeground = RGB(0, 0, 0);

COLORREF colourOf(PenColour colour) {
    switch (colour) {
        case PenColour::White: return RGB(255, 255, 255);
        case PenColour::Black: return RGB(0, 0, 0);
        case PenColour::Green: return RGB(0, 255, 0);
    }
    // Reached when no case matches; black still differs from the key colour, so the stroke stays
    // visible.
    return RGB(0, 0, 0);
}

// The pixels a one-pixel stroke covers, its end point left out (as LineTo draws it).
RECT strokeRectangle(const GuideStroke& s) {
    // A stroke from (5, 2) to (5, 8) gives the rectangle 5, 2, 6, 8: one column, rows 2 to 7. The
    // inner maximum turns a stroke of no length into a single pixel. What is not vertical is taken
    // as horizontal at y1.
    if (s.x1 == s.x2) return {s.x1, std::min(s.y1, s.y2), s.x1 + 1, std::min(s.y1, s.y2) + std::max(std::abs(s.y2 - s.y1), 1)};
    return {std::min(s.x1, s.x2), s.y1, std::min(s.x1, s.x2) + std::max(std::abs(s.x2 - s.x1), 1), s.y1 + 1};
}

}  // namespace

bool GuideOverlay::create() {
    const Win32Display& d = layer_.display();
    window_ = createWindow(layer_, L"guideWindowClass", L"Voxmere Voice Guide", &partProcedure<GuideOverlay>,
                           ControlRectangle{0, 0, d.screenWidth, d.screenHeight}, FrameStyle::Guide, this);
    return window_ != nullptr;
}

void GuideOverlay::show() {
    InvalidateRect(window_, nullptr, TRUE);
    // Shown without taking the keyboard from the user's window.
    ShowWindow(window_, SW_SHOWNOACTIVATE);
    // Asked for again at each opening, because another top-most window may have come above this
    // one since.
    SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Paints now, without waiting for the message queue to run empty.
    UpdateWindow(window_);
}

// The model argument is left unnamed because painting reads the layer's model. That model must
// already hold the new guide here, since an opening paints before this returns.
void GuideOverlay::showGuide(const GuideModel&, bool opened) {
    if (opened) {
        show();
        return;
    }
    // The whole overlay is painted in one pass: no erase, no flicker.
    InvalidateRect(window_, nullptr, FALSE);
}

void GuideOverlay::hideGuide() {
    InvalidateRect(window_, nullptr, TRUE);
    ShowWindow(window_, SW_HIDE);
}

void GuideOverlay::resize() {
    const Win32Display& d = layer_.display();
    // Harmless before create and after the window is gone; the next create takes the new size by
    // itself.
    if (window_ != nullptr) MoveWindow(window_, 0, 0, d.screenWidth, d.screenHeight, FALSE);
}

void GuideOverlay::destroy() {
    // WM_DESTROY arrives before DestroyWindow returns and clears window_, so a second call does
    // nothing.
    if (window_ != nullptr) DestroyWindow(window_);
}

void GuideOverlay::drawGuideWindow(HDC dc) {
    const Win32Display& d = layer_.display();
    RECT all{0, 0, d.screenWidth, d.screenHeight};
    {
        const Brush clear(CreateSolidBrush(KeyRed));
        FillRect(dc, &all, clear.get());
    }
    // Declared before selectedFont, so it is destroyed after it: a font must not be deleted while
    // a device context still has it selected. The selection must also come before drawGuide, whose
    // measurements use the selected font.
    const Font font = createFont(adjustForDPI(d.labelHeight, d.dpi), true);
    const Selected selectedFont(dc, font.get());
    const MeasureLabel measure = [dc](const std::string& text) {
        const std::wstring wide = platform::toUtf16(text);
        // Stays 0 by 0 if the measuring fails.
        SIZE size{};
        GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
        return LabelSize{size.cx, size.cy};
    };
    const GuideModel& guide = layer_.guideModel();
    const GuideDrawing drawing = drawGuide(guide.type(), guide.rectangle(), guide.labels(),
                                           GuideScreen{d.screenWidth, d.screenHeight, d.dpi, d.labelHeight}, measure);
    // Painted in the order given, so a later stroke covers an earlier one where they cross, and
    // the labels below cover both.
    for (const GuideLine& line : drawing.lines) {
        for (const GuideStroke& stroke : strokesOf(line)) {
            const RECT r = strokeRectangle(stroke);
            const Brush pen(CreateSolidBrush(colourOf(stroke.colour)));
            FillRect(dc, &r, pen.get());
        }
    }
    // Each label's text cell is filled with the label background, which keeps the letters off the
    // key colour.
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, LabelBackground);
    SetTextColor(dc, LabelForeground);
    for (const GuideLabel& label : drawing.labels) {
        const std::wstring wide = platform::toUtf16(label.text);
        TextOutW(dc, label.x, label.y, wide.c_str(), static_cast<int>(wide.size()));
    }
}

LRESULT GuideOverlay::onMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (layer_.handlePosted(message)) return 0;
    switch (message) {
        case WM_CREATE:
            layer_.logInfo("WM_CREATE for guide window");
            return 0;
        case WM_DESTROY:
            layer_.logInfo("WM_DESTROY for guide window");
            window_ = nullptr;
            return 0;
        case WM_CLOSE:
            // The overlay is closed only by its requests.
            layer_.logInfo("WM_CLOSE for guide window");
            return 0;
        case WM_MOUSEACTIVATE:
            // A click on a line or label leaves the keyboard with the window that had it.
            return MA_NOACTIVATE;
        case WM_PAINT: {
            layer_.logInfo("WM_PAINT for guide window");
            // With no guide to show, DefWindowProcW validates the window. Returning 0 here without
            // BeginPaint would leave it invalid, and WM_PAINT would keep coming.
            if (!layer_.guideModel().shown()) break;
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            drawGuideWindow(dc);
            EndPaint(window, &paint);
            return 0;
        }
        default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace voxmere::ui::win32
