#pragma once
// The constructors of the layer's windows and controls. Each logs its failure with the
// system's explanation and returns no handle.

#include <windows.h>

#include <string>

#include "ui/geometry.h"
#include "ui/windows/win32_window_layer.h"

namespace voxmere::ui::win32 {

enum class FrameStyle { Framed = 0, Toolbar = 1, Guide = 2 };

// The window procedure of a part: the part given at creation gets every message after that.
template <typename Part>
LRESULT CALLBACK partProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* part = reinterpret_cast<Part*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (part == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    return part->onMessage(window, message, wParam, lParam);
}

// Registers the class and creates a top-level window; for the framed style the rectangle is
// the client area.
HWND createWindow(Win32WindowLayer& layer, const wchar_t* className, const wchar_t* title, WNDPROC procedure,
                  const ControlRectangle& rectangle, FrameStyle style, void* part);
HWND createImageButton(Win32WindowLayer& layer, HWND parent, int id, HBITMAP bitmap, const ControlRectangle& r);
HWND createTextButton(Win32WindowLayer& layer, HWND parent, int id, const wchar_t* text, const ControlRectangle& r);
HWND createCheckBox(Win32WindowLayer& layer, HWND parent, int id, const wchar_t* text, const ControlRectangle& r);
HWND createLabel(Win32WindowLayer& layer, HWND parent, int id, const wchar_t* text, const ControlRectangle& r);
HWND createEdit(Win32WindowLayer& layer, HWND parent, int id, const wchar_t* text, const ControlRectangle& r,
                int textPadding);
HWND createRichEdit(Win32WindowLayer& layer, HWND parent, int id, const ControlRectangle& r, int textPadding);
HWND createStatusBar(Win32WindowLayer& layer, HWND parent, int id);
void updateControlFont(HWND control, HFONT font);
// Insets a rich edit's text: textPadding on the left, right and bottom.
void setRichEditInset(HWND control, int textPadding);
void moveControl(HWND control, const ControlRectangle& r);
// Replaces a rich edit's whole text.
void setRichEditText(HWND control, const std::string& text);

}  // namespace voxmere::ui::win32
