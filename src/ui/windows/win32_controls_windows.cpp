/*
 * Builds native windows in two ways: createWindow registers a class and picks styles from
 * FrameStyle, while most child controls go through createControl, which adds the child styles and
 * logs a failure. A control that was created then gets its font, margins or bitmap by messages.
 * The layer must be initialized far enough first, because its instance handle, control font and
 * loaded rich edit library are needed here. A parent window destroys its child controls with
 * itself.
 */
#include "ui/windows/win32_controls.h"

#include <commctrl.h>
#include <richedit.h>

#include <fmt/format.h>

#include "platform/utf16.h"
#include "ui/windows/win32_support.h"

namespace voxmere::ui::win32 {
namespace {

// The colour key of the guide overlay: every pixel painted in it is transparent.
const COLORREF KeyRed = RGB(255, 0, 0);

HWND createControl(Win32WindowLayer& layer, const wchar_t* className, const wchar_t* text, DWORD style, HWND parent,
                   int id, const ControlRectangle& r, const std::string& failure) {
    // A child window has no menu, so the menu argument carries the id that the parent later finds
    // in WM_COMMAND. The id is widened to pointer size before the cast.
    HWND control = CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, r.x, r.y, r.w, r.h, parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), layer.instance(), nullptr);
    // Comes straight after the creation, since another system call could replace the error code
    // that logSystemError reads.
    if (control == nullptr) layer.logSystemError(failure);
    return control;
}

}  // namespace

// The part travels as the creation parameter. With partProcedure it already receives messages such
// as WM_CREATE before this function returns, so it can't yet rely on the handle returned here. The
// window starts hidden.
HWND createWindow(Win32WindowLayer& layer, const wchar_t* className, const wchar_t* title, WNDPROC procedure,
                  const ControlRectangle& rectangle, FrameStyle style, void* part) {
    const std::string name = platform::toUtf8(className);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = layer.instance();
    windowClass.hIcon = static_cast<HICON>(LoadImageW(nullptr, L"images\\icon.ico", IMAGE_ICON, 0, 0,
                                                      LR_LOADFROMFILE | LR_DEFAULTSIZE));
    if (windowClass.hIcon == nullptr) layer.logInfo("Could not load icon images/icon.ico");
    windowClass.hCursor = systemCursor(IDC_ARROW);
    windowClass.lpszClassName = className;
    DWORD windowStyle = 0;
    DWORD extendedStyle = 0;
    RECT bounds = toRect(rectangle);
    switch (style) {
        case FrameStyle::Framed:
            // The class owns its brush, released with the process.
            windowClass.hbrBackground = CreateSolidBrush(grey(240));
            windowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
            // Grows the rectangle outward by caption and borders. A client area of 400 by 300 at
            // (100, 100) starts as 100, 100, 500, 400; left and top then move up and left, so the
            // size passed on is taken from the differences.
            AdjustWindowRectEx(&bounds, windowStyle, FALSE, 0);
            break;
        case FrameStyle::Toolbar:
            windowClass.hbrBackground = CreateSolidBrush(grey(30));
            windowStyle = WS_POPUP | WS_CLIPCHILDREN;
            // No taskbar button: the toolbar is part of the desktop. Never activated: spoken keys
            // and text go to the user's window, also after a click on the toolbar.
            extendedStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
            break;
        case FrameStyle::Guide:
            windowClass.hbrBackground = CreateSolidBrush(KeyRed);
            windowStyle = WS_POPUP;
            // Never activated: the user's window keeps the keyboard while a guide shows.
            extendedStyle = WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
            break;
    }
    // A class that is already registered counts as success, so a second window can use it; that
    // window gets the procedure, icon and brush of the first registration.
    if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        layer.logSystemError(fmt::format("createWindow:RegisterClassEx({})", name));
        return nullptr;
    }
    HWND window = CreateWindowExW(extendedStyle, className, title, windowStyle, bounds.left, bounds.top,
                                  bounds.right - bounds.left, bounds.bottom - bounds.top, nullptr, nullptr,
                                  layer.instance(), part);
    if (window == nullptr) {
        layer.logSystemError(fmt::format("createWindow:CreateWindowEx({})", name));
        return nullptr;
    }
    // A layered window stays invisible until its attributes are set. The key must equal the class
    // brush's colour for the empty background to vanish; the alpha of 0 is ignored because only
    // LWA_COLORKEY is given.
    if (style == FrameStyle::Guide) SetLayeredWindowAttributes(window, KeyRed, 0, LWA_COLORKEY);
    return window;
}

HWND createImageButton(Win32WindowLayer& layer, HWND parent, int id, HBITMAP bitmap, const ControlRectangle& r) {
    // SS_NOTIFY makes the static control report clicks to its parent; without it the image would
    // not act as a button.
    HWND button = createControl(layer, L"STATIC", nullptr, SS_BITMAP | SS_NOTIFY | WS_TABSTOP, parent, id, r,
                                fmt::format("createImageButton:CreateWindowEx({})", id));
    if (button != nullptr) {
        SendMessageW(button, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
        // A bitmap control takes the bitmap's size; keep the geometry's.
        moveControl(button, r);
    }
    return button;
}

HWND createTextButton(Win32WindowLayer& layer, HWND parent, int id, const wchar_t* text, const ControlRectangle& r) {
    HWND button = createControl(layer, L"BUTTON", text, BS_PUSHBUTTON | WS_TABSTOP, parent, id, r,
                                fmt::format("createTextButton:CreateWindowEx({})", id));
    if (button != nullptr) updateControlFont(button, layer.controlFont());
    return button;
}

HWND createCheckBox(Win32WindowLayer& layer, HWND parent, int id, const wchar_t* text, const ControlRectangle& r) {
    HWND box = createControl(layer, L"BUTTON", text, BS_AUTOCHECKBOX | WS_TABSTOP, parent, id, r,
                             fmt::format("createCheckBox:CreateWindowEx({})", id));
    if (box != nullptr) updateControlFont(box, layer.controlFont());
    return box;
}

HWND createLabel(Win32WindowLayer& layer, HWND parent, int id, const wchar_t* text, const ControlRectangle& r) {
    HWND label = createControl(layer, L"STATIC", text, SS_LEFT, parent, id, r,
                               fmt::format("createLabel:CreateWindowEx({})", id));
    if (label != nullptr) updateControlFont(label, layer.controlFont());
    return label;
}

HWND createEdit(Win32WindowLayer& layer, HWND parent, int id, const wchar_t* text, const ControlRectangle& r,
                int textPadding) {
    HWND edit = createControl(layer, L"EDIT", text, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, parent, id, r,
                              fmt::format("createEdit:CreateWindowEx({})", id));
    if (edit != nullptr) {
        updateControlFont(edit, layer.controlFont());
        // A single-line edit insets its text only sideways.
        SendMessageW(edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(textPadding, textPadding));
    }
    return edit;
}

HWND createRichEdit(Win32WindowLayer& layer, HWND parent, int id, const ControlRectangle& r, int textPadding) {
    layer.logInfo(fmt::format("createRichEdit rectangle before adjustments: left={}, top={}, right={}, bottom={}", r.x,
                              r.y, r.x + r.w, r.y + r.h));
    // The class exists only once MSFTEDIT.DLL is loaded, which initialize does before it creates
    // the windows. ES_DISABLENOSCROLL greys the scroll bar instead of hiding it, so short and long
    // texts get the same width.
    HWND edit = createControl(layer, MSFTEDIT_CLASS, L"",
                              ES_MULTILINE | ES_READONLY | WS_VSCROLL | ES_DISABLENOSCROLL | WS_TABSTOP, parent, id, r,
                              fmt::format("createRichEdit:CreateWindowEx({})", id));
    if (edit != nullptr) {
        SendMessageW(edit, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(grey(230)));
        setRichEditInset(edit, textPadding);
    }
    return edit;
}

HWND createStatusBar(Win32WindowLayer& layer, HWND parent, int id) {
    // The zero rectangle is enough: a status bar places itself along its parent's bottom edge and
    // picks its own height.
    HWND bar = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), layer.instance(), nullptr);
    if (bar == nullptr) {
        layer.logSystemError(fmt::format("createStatusBar:CreateWindowEx({})", id));
        return nullptr;
    }
    updateControlFont(bar, layer.controlFont());
    return bar;
}

// The control only borrows the font, so the font must outlive its use there. TRUE redraws the
// control at once.
void updateControlFont(HWND control, HFONT font) {
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void setRichEditInset(HWND control, int textPadding) {
    RECT client;
    // Starts from the client area each time, so repeated calls don't add up. A client area of 300
    // by 200 with a padding of 8 gives 8, 0, 292, 192; the top stays at 0.
    GetClientRect(control, &client);
    client.left += textPadding;
    client.right -= textPadding;
    client.bottom -= textPadding;
    SendMessageW(control, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&client));
}

void moveControl(HWND control, const ControlRectangle& r) { MoveWindow(control, r.x, r.y, r.w, r.h, TRUE); }

void setRichEditText(HWND control, const std::string& text) {
    const std::wstring wide = platform::toUtf16(text);
    SETTEXTEX how{ST_DEFAULT, 1200};  // UTF-16
    // SendMessageW returns only after the control has handled the text, so the local string lives
    // long enough. ES_READONLY stops the user's typing, not this message.
    SendMessageW(control, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&how), reinterpret_cast<LPARAM>(wide.c_str()));
}

}  // namespace voxmere::ui::win32
