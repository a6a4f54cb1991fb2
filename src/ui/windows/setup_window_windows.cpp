/*
 * Builds the setup window, fills it from the setup model and hands the user's entries to the layer
 * to be saved. The controls are made once by create, and showSetup lays them out again at each
 * opening because the geometry may have changed meanwhile. A save passes the field texts on
 * unparsed, and the status bar changes only when showStatus is called. Closing hides the window,
 * so the control handles and typed text survive until it is destroyed.
 */
#include "ui/windows/setup_window.h"

#include <commctrl.h>

#include <fmt/format.h>

#include "platform/utf16.h"
#include "ui/setup_text.h"
#include "ui/windows/win32_controls.h"

namespace voxmere::ui::win32 {
namespace {

// WM_COMMAND carries these in its low word, which is how onMessage tells Save from Close.
enum ControlId : int {
    InstructionsId = 106,
    ThresholdLabelId = 109,
    ThresholdEditId = 110,
    GapLabelId = 111,
    GapEditId = 112,
    SaveButtonId = 113,
    CloseButtonId = 114,
    StatusBarId = 115,
    StartAtLoginBoxId = 116,
    AboutId = 117,
};

std::string readValue(HWND edit) {
    // One place more than the length, for the terminator that GetWindowTextW writes. For "250" the
    // length is 3, the buffer 4 and the count read 3, so the resize drops the terminator. An empty
    // or unreadable field gives an empty string.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
    const int read = GetWindowTextW(edit, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(read > 0 ? read : 0));
    return platform::toUtf8(text);
}

}  // namespace

void SetupWindow::createControlFont() {
    Font font = createFont(layer_.display().setup.controlFontHeight, false);
    // On failure the previous font stays in place, and the controls go on using it.
    if (!font) {
        layer_.logInfo("could not create font");
        return;
    }
    // This frees the previous font while controls may still refer to it, so the new one has to be
    // handed to them straight afterwards, as resizeSetupWindow does.
    controlFont_ = std::move(font);
}

// Stops at the first control that cannot be made. Those already made are children of window_ and
// go when it is destroyed.
bool SetupWindow::create() {
    const SetupWindowGeometry& s = layer_.display().setup;
    window_ = createWindow(layer_, L"setupWindowClass", L"Voxmere Voice Setup", &partProcedure<SetupWindow>, s.window,
                           FrameStyle::Framed, this);
    if (window_ == nullptr) return false;
    instructions_ = createRichEdit(layer_, window_, InstructionsId, s.instructions, s.controlPadding);
    if (instructions_ == nullptr) return false;
    setRichEditText(instructions_, SetupInstructions);
    thresholdLabel_ = createLabel(layer_, window_, ThresholdLabelId, L"Microphone threshold:", s.thresholdLabel);
    if (thresholdLabel_ == nullptr) return false;
    thresholdEdit_ = createEdit(layer_, window_, ThresholdEditId, L"999", s.thresholdEdit, s.controlPadding / 2);
    if (thresholdEdit_ == nullptr) return false;
    gapLabel_ = createLabel(layer_, window_, GapLabelId, L"Utterance gap milliseconds:", s.gapLabel);
    if (gapLabel_ == nullptr) return false;
    gapEdit_ = createEdit(layer_, window_, GapEditId, L"999", s.gapEdit, s.controlPadding / 2);
    if (gapEdit_ == nullptr) return false;
    saveButton_ = createTextButton(layer_, window_, SaveButtonId, L"Save", s.saveButton);
    if (saveButton_ == nullptr) return false;
    closeButton_ = createTextButton(layer_, window_, CloseButtonId, L"Close", s.closeButton);
    if (closeButton_ == nullptr) return false;
    startAtLoginBox_ = createCheckBox(layer_, window_, StartAtLoginBoxId, L"Start at login", s.startAtLoginBox);
    if (startAtLoginBox_ == nullptr) return false;
    about_ = createLabel(layer_, window_, AboutId, platform::toUtf16(setupAboutLine()).c_str(), s.about);
    if (about_ == nullptr) return false;
    // Takes no rectangle: a status bar places itself along the bottom of its parent whenever it
    // gets WM_SIZE.
    statusBar_ = createStatusBar(layer_, window_, StatusBarId);
    return statusBar_ != nullptr;
}

void SetupWindow::resizeSetupWindow() {
    if (window_ == nullptr) return;
    const SetupWindowGeometry& s = layer_.display().setup;
    RECT bounds = toRect(s.window);
    // The geometry gives the client area; this widens it by the caption and borders of the
    // window's present style, as MoveWindow expects outer bounds. The FALSE says there is no menu.
    AdjustWindowRectEx(&bounds, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)), FALSE, 0);
    MoveWindow(window_, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, TRUE);
    moveControl(instructions_, s.instructions);
    moveControl(thresholdLabel_, s.thresholdLabel);
    moveControl(thresholdEdit_, s.thresholdEdit);
    moveControl(gapLabel_, s.gapLabel);
    moveControl(gapEdit_, s.gapEdit);
    moveControl(saveButton_, s.saveButton);
    moveControl(closeButton_, s.closeButton);
    moveControl(startAtLoginBox_, s.startAtLoginBox);
    moveControl(about_, s.about);
    createControlFont();
    // The instructions pane is not in this list, so its font is left as it is.
    for (HWND control : {thresholdLabel_, thresholdEdit_, gapLabel_, gapEdit_, saveButton_, closeButton_,
                         startAtLoginBox_, about_, statusBar_}) {
        updateControlFont(control, controlFont_.get());
    }
    // Last, so that the bar works out its height with the new font and its width from the moved
    // parent. It ignores the parameters.
    SendMessageW(statusBar_, WM_SIZE, 0, 0);
}

void SetupWindow::showSetup(const SetupModel& setup) {
    resizeSetupWindow();
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
    // Comes before SetFocus below: on activation DefWindowProcW gives the focus to the window
    // itself, which would take it away from the edit.
    SetForegroundWindow(window_);
    SetWindowTextW(thresholdEdit_, platform::toUtf16(setup.threshold).c_str());
    SetWindowTextW(gapEdit_, platform::toUtf16(setup.gap).c_str());
    SendMessageW(startAtLoginBox_, BM_SETCHECK, setup.startAtLogin ? BST_CHECKED : BST_UNCHECKED, 0);
    showStatus(setup.status);
    // Ready to type over the threshold.
    SetFocus(thresholdEdit_);
    // From 0 to -1 selects the whole text.
    SendMessageW(thresholdEdit_, EM_SETSEL, 0, -1);
}

void SetupWindow::destroy() {
    if (window_ != nullptr) DestroyWindow(window_);
}

void SetupWindow::showStatus(const std::string& text) {
    // SendMessageW returns only after the bar has handled the text, so the temporary string lives
    // long enough.
    SendMessageW(statusBar_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(platform::toUtf16(text).c_str()));
}

void SetupWindow::onSetupSaveClick() {
    const bool startAtLogin = SendMessageW(startAtLoginBox_, BM_GETCHECK, 0, 0) == BST_CHECKED;
    layer_.saveSetup(readValue(thresholdEdit_), readValue(gapEdit_), startAtLogin);
}

LRESULT SetupWindow::onMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (layer_.handlePosted(message)) return 0;
    switch (message) {
        case WM_DESTROY:
            layer_.logInfo("WM_DESTROY for setup window");
            staticBackground_.reset();
            window_ = nullptr;
            return 0;
        case WM_SIZE:
            layer_.logInfo("WM_SIZE for setup window");
            // WM_SIZE can arrive while create is still at work, before there is a status bar.
            if (statusBar_ != nullptr) SendMessageW(statusBar_, WM_SIZE, 0, 0);
            return 0;
        case WM_CLOSE:
            layer_.logInfo("WM_CLOSE for setup window");
            ShowWindow(window, SW_HIDE);
            return 0;
        case WM_COMMAND:
            // Edits report their changes through WM_COMMAND as well, and those go to the default
            // handling. A click on the check box needs no action either, as its state is read when
            // saving.
            if (HIWORD(wParam) != BN_CLICKED) break;
            if (LOWORD(wParam) == SaveButtonId) {
                onSetupSaveClick();
                return 0;
            }
            if (LOWORD(wParam) == CloseButtonId) {
                ShowWindow(window, SW_HIDE);
                return 0;
            }
            break;
        case DM_GETDEFID:
            // Enter in an edit saves.
            return MAKELRESULT(SaveButtonId, DC_HASDEFID);
        case WM_DPICHANGED:
            layer_.logInfo("WM_DPICHANGED for setup window");
            // The DPI and rectangle in the message are not used: sizes come from the layer's
            // geometry, which the toolbar updates on its own WM_DPICHANGED.
            resizeSetupWindow();
            break;
        case WM_CTLCOLORSTATIC: {
            // Made on first use and kept, because the control paints with the returned brush after
            // this handler has ended and the system does not free it. The text background gets the
            // same grey, so no box shows behind the letters.
            if (!staticBackground_) staticBackground_.reset(CreateSolidBrush(grey(240)));
            SetBkColor(reinterpret_cast<HDC>(wParam), grey(240));
            return reinterpret_cast<LRESULT>(staticBackground_.get());
        }
        default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace voxmere::ui::win32
