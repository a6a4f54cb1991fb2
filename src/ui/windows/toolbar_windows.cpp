/*
 * Keeps the toolbar in the place the shell grants it, lays out its controls, passes clicks to the
 * service callbacks and paints the level meter. Images are loaded before create, which hands their
 * handles to the buttons. A change of place goes through appbarRequestPosition: the shell adjusts
 * the wanted rectangle, the result is stored in the layer's geometry, and the window and controls
 * are moved to match. WM_WINDOWPOSCHANGED compares the window with that approved place and asks
 * again if it has strayed. The meter is a child window with its own procedure, painting from the
 * toolbar model.
 */
#include "ui/windows/toolbar.h"

#include <richedit.h>
#include <stb_image.h>

#include <fmt/format.h>

#include "platform/utf16.h"
#include "ui/images.h"
#include "ui/windows/win32_controls.h"

namespace voxmere::ui::win32 {
namespace {

enum ControlId : int {
    MicrophoneButtonId = 100,
    MicrophoneLevelId = 101,
    ModeEditId = 102,
    HistoryEditId = 103,
    CloseButtonId = 104,
    HelpButtonId = 105,
};
// Fires once, as its handler kills it; ForegroundTimer keeps running as long as the window exists.
constexpr UINT_PTR ShowTimer = 1;
constexpr UINT_PTR ForegroundTimer = 2;
// Used both behind the flattened images and for the meter's mark. It has to equal the toolbar's
// real background, or each image shows as a box.
constexpr int ToolbarGrey = 30;

// A BMP written by the UI service, flattened onto the toolbar's background (a bitmap control
// draws no alpha) as a top-down 32-bit DIB.
Bitmap loadImage(Win32WindowLayer& layer, const char* path) {
    int width = 0;
    int height = 0;
    int channels = 0;
    // The 4 asks for RGBA whatever the file holds, so the data is width × height × 4 bytes: 4096
    // for an image of 32 by 32.
    stbi_uc* data = stbi_load(path, &width, &height, &channels, 4);
    if (data == nullptr) {
        layer.logError(fmt::format("Could not load image {}", path));
        return nullptr;
    }
    // The pixels are copied, so the decoder's buffer can be freed at once. The cast comes first so
    // that the product is computed in size_t and not in int.
    RgbaImage image{width, height, std::vector<std::uint8_t>(data, data + static_cast<std::size_t>(width) * height * 4)};
    stbi_image_free(data);
    const RgbaImage flat = flattenOnto(image, ToolbarGrey, ToolbarGrey, ToolbarGrey);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // Negative means the first row in memory is the top one, as in the decoded pixels; a positive
    // height would turn the picture upside down.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    Bitmap bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || bits == nullptr) {
        layer.logSystemError(fmt::format("Could not load image {}", path));
        return nullptr;
    }
    auto* out = static_cast<std::uint8_t*>(bits);
    // Swaps red and blue, since a 32-bit DIB stores blue first: the pixel 10, 20, 30 is written as
    // 30, 20, 10, 255. Rows of 32-bit pixels have no padding, so one index serves both buffers.
    for (std::size_t i = 0; i + 3 < flat.pixels.size(); i += 4) {
        out[i] = flat.pixels[i + 2];
        out[i + 1] = flat.pixels[i + 1];
        out[i + 2] = flat.pixels[i];
        out[i + 3] = 255;
    }
    GdiFlush();
    return bitmap;
}

// Does nothing while the control does not exist or the image did not load, so callers need not
// check. Ownership of the bitmap stays with the Toolbar member, which has to keep it as long as
// the control shows it.
void showImage(HWND control, const Bitmap& image) {
    if (control != nullptr && image) {
        SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(image.get()));
    }
}

std::string rectText(const RECT& r) {
    return fmt::format("left={}, top={}, right={}, bottom={}", r.left, r.top, r.right, r.bottom);
}

}  // namespace

bool Toolbar::create() {
    const PrimaryWindowGeometry& g = layer_.display().primary;
    window_ = createWindow(layer_, L"primaryWindowClass", L"Voxmere Voice", &partProcedure<Toolbar>, g.window,
                           FrameStyle::Toolbar, this);
    if (window_ == nullptr) return false;
    // Needs the window's handle, and has to come before the position request, because the shell
    // arranges only registered app bars.
    if (!appbarRegister(true)) return false;
    appbarRequestPosition(ABE_TOP, toRect(layer_.display().primary.window));
    // The request has updated the geometry by now, so the controls are made at the places that
    // follow from the shell's answer.
    const PrimaryWindowGeometry& placed = layer_.display().primary;
    microphoneButton_ =
        createImageButton(layer_, window_, MicrophoneButtonId, microphoneOffImage_.get(), placed.microphoneButton);
    if (microphoneButton_ == nullptr || !createMicrophoneLevel()) return false;
    modeEdit_ = createRichEdit(layer_, window_, ModeEditId, placed.modeEdit, placed.textPadding);
    if (modeEdit_ == nullptr) return false;
    historyEdit_ = createRichEdit(layer_, window_, HistoryEditId, placed.historyEdit, placed.textPadding);
    if (historyEdit_ == nullptr) return false;
    closeButton_ = createImageButton(layer_, window_, CloseButtonId, closeImage_.get(), placed.closeButton);
    if (closeButton_ == nullptr) return false;
    helpButton_ = createImageButton(layer_, window_, HelpButtonId, helpImage_.get(), placed.helpButton);
    if (helpButton_ == nullptr) return false;
    SetTimer(window_, ShowTimer, 1000, nullptr);
    layer_.logInfo("set timer to show primary window");
    // Wine announces no foreground change to window-event hooks: the toolbar looks for one.
    SetTimer(window_, ForegroundTimer, 250, nullptr);
    return true;
}

void Toolbar::keepOnTopAfterForegroundChange() {
    HWND front = GetForegroundWindow();
    // While the toolbar is not to be on top, the timer must not raise it. Comparing with the last
    // window seen limits the restacking below to one per change instead of four a second.
    if (window_ == nullptr || !onTop_ || front == foreground_) return;
    foreground_ = front;
    // Windows keeps a top-most window above the others by itself; Wine does not restack its X
    // window when the window manager raises the program that came to the front (a click through
    // the mouse grid does that). Leaving the top-most band and entering it again is a real change
    // of place, which both carry out.
    constexpr UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    SetWindowPos(window_, HWND_NOTOPMOST, 0, 0, 0, 0, keep);
    SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, keep);
}

void Toolbar::placeInZOrder(bool onTop) {
    // Remembered for the foreground timer, which would otherwise lift the toolbar again after the
    // shell sent it down. HWND_BOTTOM also takes away the top-most status.
    onTop_ = onTop;
    SetWindowPos(window_, onTop ? HWND_TOPMOST : HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

bool Toolbar::createMicrophoneLevel() {
    WNDCLASSEXW levelClass{};
    levelClass.cbSize = sizeof(levelClass);
    // A window procedure cannot capture, so the Toolbar pointer travels as the creation parameter
    // and is stored with the window in WM_NCCREATE. That message comes before WM_CREATE, so
    // onLevelMessage already gets the call that makes the brushes.
    levelClass.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* toolbar = reinterpret_cast<Toolbar*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (toolbar == nullptr) return DefWindowProcW(window, message, wParam, lParam);
        return toolbar->onLevelMessage(window, message, wParam, lParam);
    };
    levelClass.hInstance = layer_.instance();
    levelClass.hCursor = systemCursor(IDC_ARROW);
    levelClass.lpszClassName = L"microphoneLevelClass";
    // The class stays registered for the process, so finding it there already is no failure: the
    // procedure takes its toolbar from the window and fits any instance.
    if (RegisterClassExW(&levelClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        layer_.logSystemError(fmt::format("createMicrophoneLevel:RegisterClassEx({})", static_cast<int>(MicrophoneLevelId)));
        return false;
    }
    const ControlRectangle& r = layer_.display().primary.microphoneLevel;
    microphoneLevel_ = CreateWindowExW(0, L"microphoneLevelClass", L"", WS_CHILD | WS_VISIBLE, r.x, r.y, r.w, r.h,
                                       window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(MicrophoneLevelId)),
                                       layer_.instance(), this);
    if (microphoneLevel_ == nullptr) {
        layer_.logSystemError(fmt::format("createMicrophoneLevel:CreateWindowEx({})", static_cast<int>(MicrophoneLevelId)));
        return false;
    }
    return true;
}

// Tries all five before answering, so the log names each image that failed. On a reload the old
// bitmaps are freed while the buttons still hold their handles, so updateButtonImages has to
// follow.
bool Toolbar::loadImages() {
    microphoneOnImage_ = loadImage(layer_, "images/microphone-on.bmp");
    microphoneOffImage_ = loadImage(layer_, "images/microphone-off.bmp");
    microphonePauseImage_ = loadImage(layer_, "images/microphone-pause.bmp");
    closeImage_ = loadImage(layer_, "images/close.bmp");
    helpImage_ = loadImage(layer_, "images/help.bmp");
    return microphoneOnImage_ && microphoneOffImage_ && microphonePauseImage_ && closeImage_ && helpImage_;
}

void Toolbar::showMicrophone(MicrophoneImage image) {
    const Bitmap* bitmap = nullptr;
    switch (image) {
        case MicrophoneImage::On: bitmap = &microphoneOnImage_; break;
        case MicrophoneImage::Off: bitmap = &microphoneOffImage_; break;
        case MicrophoneImage::Pause: bitmap = &microphonePauseImage_; break;
    }
    showImage(microphoneButton_, *bitmap);
}

void Toolbar::updateButtonImages() {
    showMicrophone(layer_.toolbarModel().image());
    showImage(closeButton_, closeImage_);
    showImage(helpButton_, helpImage_);
    // A bitmap control takes its bitmap's size; the geometry decides.
    resizePrimaryWindow();
}

void Toolbar::resizePrimaryWindow() {
    const PrimaryWindowGeometry& g = layer_.display().primary;
    const std::pair<HWND, const ControlRectangle*> controls[] = {
        {microphoneButton_, &g.microphoneButton}, {microphoneLevel_, &g.microphoneLevel}, {modeEdit_, &g.modeEdit},
        {historyEdit_, &g.historyEdit},           {closeButton_, &g.closeButton},         {helpButton_, &g.helpButton}};
    // The first position request and WM_SIZE come while create is still making the controls, so
    // some of the handles can be null here.
    for (const auto& [control, rectangle] : controls) {
        if (control != nullptr) moveControl(control, *rectangle);
    }
    // Done after the move, so that the inset is applied to the pane at its new size.
    for (HWND pane : {modeEdit_, historyEdit_}) {
        if (pane != nullptr) setRichEditInset(pane, g.textPadding);
    }
}

int Toolbar::levelWidth() const {
    // A client rectangle starts at 0, 0, so its right edge is the width. Without a meter window
    // the call fails and the zeroed rectangle gives 0.
    RECT client{};
    GetClientRect(microphoneLevel_, &client);
    return client.right;
}

int Toolbar::levelHeight() const {
    RECT client{};
    GetClientRect(microphoneLevel_, &client);
    return client.bottom;
}

// No erase is asked for, because WM_PAINT fills the whole meter and an erase would only flicker.
void Toolbar::redrawLevel() { InvalidateRect(microphoneLevel_, nullptr, FALSE); }

void Toolbar::showModes(const std::string& text) { setRichEditText(modeEdit_, text); }

void Toolbar::appendHistory(const std::string& text) {
    // Kept because the insertion below has to move the selection to the end of the text.
    CHARRANGE selection{};
    SendMessageW(historyEdit_, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    CHARRANGE end{-1, -1};
    SendMessageW(historyEdit_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
    const std::wstring wide = platform::toUtf16(text);
    SendMessageW(historyEdit_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(wide.c_str()));
    if (GetFocus() == historyEdit_) {
        layer_.logInfo("History has focus");
        // Text added at the end leaves earlier positions as they were: a selection from 5 to 9
        // still covers the same characters. Returning here also leaves the view where the user is
        // working.
        SendMessageW(historyEdit_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&selection));
        return;
    }
    // The caret sits after the new text: showing it shows the end. (A scroll to the bottom through
    // WM_VSCROLL makes Wine's rich edit add a horizontal scroll bar over the low pane.)
    SendMessageW(historyEdit_, EM_SCROLLCARET, 0, 0);
}

void Toolbar::openMessageBox(const std::string& title, const std::string& message) {
    // Its own loop runs until the user answers; posted requests keep being handled meanwhile.
    MessageBoxW(nullptr, platform::toUtf16(message).c_str(), platform::toUtf16(title).c_str(),
                MB_OK | MB_ICONWARNING | MB_TASKMODAL | MB_TOPMOST);
}

void Toolbar::destroy() {
    if (window_ == nullptr) return;
    // Before DestroyWindow, since the shell knows the bar by its window handle and WM_DESTROY
    // clears window_.
    appbarRegister(false);
    DestroyWindow(window_);
}

APPBARDATA Toolbar::appbarData() const {
    APPBARDATA data{};
    data.cbSize = sizeof(data);
    data.hWnd = window_;
    return data;
}

bool Toolbar::appbarRegister(bool add) {
    APPBARDATA data = appbarData();
    if (add) {
        // The shell reports its notifications with this message, the code in wParam and its
        // parameter in lParam; onMessage passes both to appbarCallback.
        data.uCallbackMessage = WM_VOXMERE_APPBAR_CALLBACK;
        if (!SHAppBarMessage(ABM_NEW, &data)) {
            layer_.logSystemError("SHAppBarMessage(ABM_NEW)");
            return false;
        }
        registered_ = true;
        return true;
    }
    // Sent only for a bar that is registered, so a repeated removal is harmless and still returns
    // true.
    if (registered_) SHAppBarMessage(ABM_REMOVE, &data);
    registered_ = false;
    return true;
}

void Toolbar::appbarRequestPosition(UINT edge, RECT wanted) {
    layer_.logInfo("Appbar appbarRequestPosition: " + rectText(wanted));
    if (edge != ABE_TOP) layer_.logInfo(fmt::format("Appbar appbarRequestPosition unexpected edge: {}", edge));
    // Taken from the wish before the shell changes the rectangle. If 0 to 40 is wanted and another
    // bar holds the first 30 pixels, the answer can be 30 to 40; adding the height makes it 30 to
    // 70.
    const int height = wanted.bottom - wanted.top;
    APPBARDATA data = appbarData();
    data.uEdge = edge;
    data.rc = wanted;
    // Whatever rectangle was wanted, the strip is offered at the full width of the screen.
    data.rc.left = 0;
    data.rc.right = layer_.display().screenWidth;
    SHAppBarMessage(ABM_QUERYPOS, &data);
    layer_.logInfo("Appbar ABM_QUERYPOS approved rectangle: " + rectText(data.rc));
    // The shell may move the top without the bottom.
    data.rc.bottom = data.rc.top + height;
    layer_.logInfo("Appbar ABM_SETPOS rectangle: " + rectText(data.rc));
    SHAppBarMessage(ABM_SETPOS, &data);
    layer_.logInfo("Appbar moving to " + rectText(data.rc));
    // Read only now, because ABM_SETPOS may adjust the rectangle once more.
    const RECT approved = data.rc;
    // Has to be set before MoveWindow: that call sends WM_WINDOWPOSCHANGED before it returns, and
    // a stale value there would start another request from inside this one.
    layer_.display().primary.approvedY = approved.top;
    layer_.updateGeometry(approved.left, approved.top, approved.right - approved.left, approved.bottom - approved.top, 0);
    // Read after updateGeometry, so the window moves to the rectangle the geometry now holds.
    const ControlRectangle& w = layer_.display().primary.window;
    MoveWindow(window_, w.x, w.y, w.w, w.h, TRUE);
    resizePrimaryWindow();
}

void Toolbar::appbarPositionChanged(const RECT& current) {
    layer_.logInfo("Appbar appbarPositionChanged: " + rectText(current));
    layer_.updateGeometry(0, 0, 0, 0, 0);
    const RECT wanted = toRect(layer_.display().primary.window);
    // Ends the exchange once the window stands where the geometry wants it; otherwise each move
    // could cause another request.
    if (EqualRect(&wanted, &current)) {
        layer_.logInfo("Appbar appbarPositionChanged: already where it should be");
        return;
    }
    appbarRequestPosition(ABE_TOP, wanted);
}

void Toolbar::appbarCallback(UINT notification, LPARAM parameter) {
    APPBARDATA data = appbarData();
    // Asks the shell at the moment of the call, so a changed taskbar setting is seen.
    const auto alwaysOnTop = [&] { return (SHAppBarMessage(ABM_GETSTATE, &data) & ABS_ALWAYSONTOP) != 0; };
    switch (notification) {
        case ABN_STATECHANGE:
            layer_.logInfo("Appbar ABN_STATECHANGE");
            placeInZOrder(alwaysOnTop());
            break;
        case ABN_POSCHANGED:
            layer_.logInfo("Appbar ABN_POSCHANGED");
            // An empty rectangle matches no wanted place that has a size, so the position is asked
            // for anew.
            appbarPositionChanged(RECT{0, 0, 0, 0});
            break;
        case ABN_FULLSCREENAPP:
            layer_.logInfo(fmt::format("Appbar ABN_FULLSCREENAPP({})", static_cast<int>(parameter)));
            // A full-screen program sends the toolbar down at once. When it ends, the toolbar
            // comes back up only if the shell keeps its bars on top; if not, it stays where it is.
            if (parameter != 0) {
                placeInZOrder(false);
            } else if (alwaysOnTop()) {
                placeInZOrder(true);
            }
            break;
        case ABN_WINDOWARRANGE:
            layer_.logInfo(fmt::format("Appbar ABN_WINDOWARRANGE({})", static_cast<int>(parameter)));
            // Nonzero comes before the shell cascades or tiles the windows and zero after it, so
            // the toolbar is hidden during the arranging and left out of it. SW_SHOWNA brings it
            // back without activating it.
            ShowWindow(window_, parameter != 0 ? SW_HIDE : SW_SHOWNA);
            break;
        default: break;
    }
}

LRESULT Toolbar::onMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (layer_.handlePosted(message)) return 0;
    switch (message) {
        case WM_DESTROY:
            layer_.logInfo("WM_DESTROY for primary window");
            window_ = nullptr;
            return 0;
        case WM_SIZE:
            layer_.logInfo(fmt::format("WM_SIZE for primary window, width={}", layer_.display().primary.window.w));
            resizePrimaryWindow();
            return 0;
        case WM_ACTIVATE: {
            layer_.logInfo("WM_ACTIVATE for primary window");
            APPBARDATA data = appbarData();
            // An app bar has to tell the shell of its activation, and below of its moves, so that
            // the shell can keep the bars in order.
            SHAppBarMessage(ABM_ACTIVATE, &data);
            return 0;
        }
        case WM_MOUSEACTIVATE:
            // A click acts on the control without taking the keyboard from the user's window.
            return MA_NOACTIVATE;
        case WM_CLOSE:
            // Only the close button ends the program.
            layer_.logInfo("WM_CLOSE for primary window");
            return 0;
        case WM_SETCURSOR: {
            // A child's default handling offers this message to its parent first, with the window
            // under the pointer in wParam. Returning TRUE keeps the child from setting its own
            // cursor afterwards.
            const auto over = reinterpret_cast<HWND>(wParam);
            if (over == microphoneButton_ || over == microphoneLevel_ || over == closeButton_ || over == helpButton_) {
                SetCursor(layer_.handCursor());
                return TRUE;
            }
            break;
        }
        case WM_WINDOWPOSCHANGED: {
            const auto* position = reinterpret_cast<const WINDOWPOS*>(lParam);
            layer_.logInfo(fmt::format("WM_WINDOWPOSCHANGED for primary window: x={}, y={}, cx={}, cy={}",
                                       position->x, position->y, position->cx, position->cy));
            APPBARDATA data = appbarData();
            SHAppBarMessage(ABM_WINDOWPOSCHANGED, &data);
            // Only the top edge is compared. The toolbar's own moves store approvedY beforehand
            // and pass this test, so what gets through is a move made by something else.
            if (position->y != layer_.display().primary.approvedY) {
                layer_.logInfo("WM_WINDOWPOSCHANGED for unapproved position");
                appbarPositionChanged(RECT{position->x, position->y, position->x + position->cx, position->y + position->cy});
                resizePrimaryWindow();
                InvalidateRect(window, nullptr, TRUE);
            }
            // The message still has to reach DefWindowProcW, which sends WM_SIZE and WM_MOVE from
            // it.
            break;
        }
        case WM_COMMAND:
            // The image buttons are static controls, so a click arrives as STN_CLICKED; other
            // notifications go to the default handling.
            if (HIWORD(wParam) != STN_CLICKED) break;
            switch (LOWORD(wParam)) {
                case MicrophoneButtonId:
                    layer_.logInfo("microphone button clicked");
                    layer_.callbacks().goUserClickMicrophoneButton();
                    return 0;
                case CloseButtonId:
                    layer_.logInfo("close button clicked");
                    // Only passes the wish on; the window stays until destroy is called.
                    layer_.callbacks().goUserShutdown();
                    return 0;
                case HelpButtonId:
                    layer_.logInfo("help button clicked");
                    layer_.callbacks().goOpenHelp();
                    return 0;
                default: break;
            }
            break;
        case WM_TIMER:
            if (wParam == ForegroundTimer) {
                keepOnTopAfterForegroundChange();
                return 0;
            }
            if (wParam != ShowTimer) break;
            layer_.logInfo("WM_TIMER for primary window show");
            ShowWindow(window, SW_SHOWNOACTIVATE);
            UpdateWindow(window);
            // A timer repeats until it is killed, and the toolbar needs this first showing only
            // once.
            KillTimer(window, ShowTimer);
            return 0;
        case WM_SIZING:
            layer_.logInfo("WM_SIZING for primary window");
            break;
        case WM_DPICHANGED: {
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            // Both words of wParam hold the same DPI for this message, so either will do.
            const int dpi = HIWORD(wParam);
            layer_.logInfo(fmt::format("WM_DPICHANGED for primary window, dpi={}, {}", dpi, rectText(*suggested)));
            // Comes before the request, which takes its wanted rectangle from the geometry just
            // updated. The rectangle suggested by the system is only logged, since the shell
            // decides the place.
            layer_.updateGeometry(0, 0, 0, 0, dpi);
            appbarRequestPosition(ABE_TOP, toRect(layer_.display().primary.window));
            return 0;
        }
        case WM_VOXMERE_APPBAR_CALLBACK:
            layer_.logInfo("WM_VOXMERE_APPBAR_CALLBACK");
            appbarCallback(static_cast<UINT>(wParam), lParam);
            return 0;
        default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT Toolbar::onLevelMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            // The brushes live exactly as long as the meter window: made here, before its first
            // WM_PAINT, and freed in WM_DESTROY.
            levelBackground_.reset(CreateSolidBrush(grey(230)));
            levelMark_.reset(CreateSolidBrush(grey(ToolbarGrey)));
            levelUtterance_.reset(CreateSolidBrush(RGB(147, 196, 125)));
            levelQuiet_.reset(CreateSolidBrush(RGB(77, 77, 77)));
            return 0;
        case WM_DESTROY:
            layer_.logInfo("WM_DESTROY for microphone level");
            levelBackground_.reset();
            levelMark_.reset();
            levelUtterance_.reset();
            levelQuiet_.reset();
            microphoneLevel_ = nullptr;
            return 0;
        case WM_LBUTTONDOWN:
            layer_.logInfo("microphone level clicked");
            layer_.callbacks().goUserClickMicrophoneLevel();
            return 0;
        case WM_ERASEBKGND:
            return 1;  // painted whole in WM_PAINT
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            RECT client;
            GetClientRect(window, &client);
            drawMicrophoneLevel(dc, client);
            EndPaint(window, &paint);
            return 0;
        }
        default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void Toolbar::drawMicrophoneLevel(HDC dc, const RECT& client) {
    const int w = client.right;
    const int b = client.bottom;
    FillRect(dc, &client, levelBackground_.get());
    // Worked out for the client size being painted, so the drawing fits even if the meter has been
    // resized since the level was set.
    const LevelBar bar = layer_.toolbarModel().levelBar(w, b);
    const RECT mark{0, bar.markTop, w, bar.markBottom};
    // Painted before the level bar, which therefore covers the mark where the two overlap.
    FillRect(dc, &mark, levelMark_.get());
    // Without a bar to draw, the meter shows just its background and the mark.
    if (!bar.bar) return;
    const RECT level{bar.barLeft, bar.barTop, bar.barRight, bar.barBottom};
    FillRect(dc, &level, bar.utterance ? levelUtterance_.get() : levelQuiet_.get());
}

}  // namespace voxmere::ui::win32
