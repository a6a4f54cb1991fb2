/*
 * Runs the window thread from start to quit. initialize measures the screen, lays out the
 * geometry, loads images and libraries, creates the three windows and only then lets the bridge
 * post requests; runMessageLoop dispatches messages until onQuit ends it. The layout lives in
 * display_, which updateGeometry recomputes at start, for a shell-approved rectangle or after a
 * DPI change. Posted messages carry no data: they only wake the window chosen by windowFor, and
 * handlePosted then has the bridge run its oldest request.
 */
#include "ui/windows/win32_window_layer.h"

#include <commctrl.h>
#include <shellscalingapi.h>

#include <fmt/format.h>

#include "platform/utf16.h"
#include "ui/windows/guide_overlay.h"
#include "ui/windows/setup_window.h"
#include "ui/windows/toolbar.h"
#include "ui/windows/win32_support.h"

#ifndef UOI_TIMERPROC_EXCEPTION_SUPPRESSION
#define UOI_TIMERPROC_EXCEPTION_SUPPRESSION 7
#endif

namespace voxmere::ui {
namespace {

UINT messageNumber(PostedMessage message) { return WM_APP + static_cast<UINT>(message); }

// Passed to the callback by address. It can live on getMonitorInfo's stack because
// EnumDisplayMonitors returns only after the last callback.
struct MonitorQuery {
    Win32WindowLayer* layer;
    Win32Display* display;
};

BOOL CALLBACK monitorInfoCallback(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    auto& query = *reinterpret_cast<MonitorQuery*>(data);
    MONITORINFOEXW info{};
    info.cbSize = sizeof(info);
    if (GetMonitorInfoW(monitor, &info)) {
        const RECT& f = info.rcMonitor;
        const RECT& w = info.rcWork;
        query.layer->logInfo(fmt::format("monitor={}, full-rect={{{},{},{},{}}}, work-rect={{{},{},{},{}}}",
                                         platform::toUtf8(info.szDevice), f.left, f.top, f.right, f.bottom, w.left,
                                         w.top, w.right, w.bottom));
        UINT x = 0;
        UINT y = 0;
        // The result is kept because x and y are reused by the later DPI queries; the layout must
        // take the effective DPI before they are overwritten.
        const bool effective = GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y) == S_OK;
        if (effective) query.layer->logInfo(fmt::format("monitor DPI-effective: {}, {}", x, y));
        // The primary monitor is the one at the origin of the desktop's coordinates.
        if ((info.dwFlags & MONITORINFOF_PRIMARY) != 0 || (f.left == 0 && f.top == 0)) {
            // With its origin at 0, the right and bottom edges equal the size: 0, 0, 1920, 1080
            // gives 1920 by 1080. A second monitor at 1920, 0 is logged but leaves the display
            // values alone.
            query.display->screenWidth = f.right;
            query.display->screenHeight = f.bottom;
            if (effective) query.display->dpi = static_cast<int>(x);
        }
        if (GetDpiForMonitor(monitor, MDT_ANGULAR_DPI, &x, &y) == S_OK) {
            query.layer->logInfo(fmt::format("monitor DPI-angular: {}, {}", x, y));
        }
        if (GetDpiForMonitor(monitor, MDT_RAW_DPI, &x, &y) == S_OK) {
            query.layer->logInfo(fmt::format("monitor DPI-raw: {}, {}", x, y));
        }
        DEVMODEW mode{};
        mode.dmSize = sizeof(mode);
        if (EnumDisplaySettingsW(info.szDevice, ENUM_CURRENT_SETTINGS, &mode)) {
            query.layer->logInfo(fmt::format("monitor BPP={}, resolution={{{},{}}}, frequency={}", mode.dmBitsPerPel,
                                             mode.dmPelsWidth, mode.dmPelsHeight, mode.dmDisplayFrequency));
        }
    }
    return TRUE;
}

}  // namespace

Win32WindowLayer::Win32WindowLayer(WindowCallbacks& callbacks)
    : WindowBridge(callbacks),
      toolbar_(std::make_unique<win32::Toolbar>(*this)),
      setup_(std::make_unique<win32::SetupWindow>(*this)),
      guide_(std::make_unique<win32::GuideOverlay>(*this)) {
    attachViews(*toolbar_, *setup_, *guide_);
}

Win32WindowLayer::~Win32WindowLayer() {
    // Runs before the members are destroyed, so rich edit windows must be gone by now; their code
    // lives in this library.
    if (richEdit_ != nullptr) FreeLibrary(richEdit_);
}

// Call it directly after the failed call: it reads the thread's last error, which later system
// calls may replace.
void Win32WindowLayer::logSystemError(const std::string& what) { logError(what, win32::systemErrorText(GetLastError())); }

// The setup part holds the font for the whole layer, so createControlFont has to run before
// controls are created.
HFONT Win32WindowLayer::controlFont() const { return setup_->controlFont(); }

int Win32WindowLayer::getMonitorInfo() {
    logInfo("Start query for monitor info...");
    // Cleared first so that a value still 0 afterwards tells updateGeometry that the query found
    // nothing for it.
    display_.screenWidth = 0;
    display_.screenHeight = 0;
    display_.dpi = 0;
    MonitorQuery query{this, &display_};
    if (!EnumDisplayMonitors(nullptr, nullptr, monitorInfoCallback, reinterpret_cast<LPARAM>(&query))) {
        logInfo("failed to get any monitor information");
    }
    logInfo("Finish query for monitor info.");
    return display_.dpi;
}

void Win32WindowLayer::updateGeometry(int x, int y, int w, int h, int dpi) {
    logInfo(fmt::format("updateGeometry: x={}, y={}, w={}, h={}, dpi={}", x, y, w, h, dpi));
    // The arguments alone select the kind of call: 0, 0, 1920, 60 with dpi 0 is an approved
    // rectangle, and four zeros with dpi 144 is a DPI change. Five zeros ask for a full query, as
    // does a mixed call after its log line.
    const bool allZero = x == 0 && y == 0 && w == 0 && h == 0;
    const bool appbar = !allZero && dpi == 0;
    const bool dpiChange = allZero && dpi != 0;
    int useDpi = display_.dpi;
    if (appbar) {
        useDpi = display_.dpi;
    } else if (dpiChange) {
        useDpi = dpi;
        display_.dpi = dpi;
    } else {
        if (!allZero) logInfo("updateGeometry unexpected call type");
        useDpi = getMonitorInfo();
        if (useDpi == 0) {
            logInfo("failed to retrieve DPI, using 96");
            useDpi = DefaultDPI;
        }
        display_.dpi = useDpi;
    }
    logInfo(fmt::format("updateGeometry using DPI: {}", useDpi));
    if (display_.screenWidth <= 0 || display_.screenHeight <= 0) {
        logInfo("updateGeometry failed to get primary display size, using system sizes");
        display_.screenWidth = GetSystemMetrics(SM_CXSCREEN);
        display_.screenHeight = GetSystemMetrics(SM_CYSCREEN);
    }
    // The last argument is the scale: one and a half times DefaultDPI gives 1.5.
    callbacks().goSetMonitorSize(display_.screenWidth, display_.screenHeight, useDpi / static_cast<double>(DefaultDPI));
    PrimaryWindowGeometry& g = display_.primary;
    int height = toolbarHeight(g.wantHeight, useDpi);
    if (appbar) {
        g.window = {x, y, w, h};
        // The approved height replaces the one computed from the wanted height. After a DPI change
        // the window rectangle stays as it was, while the layout uses the newly computed height.
        height = h;
    } else if (!dpiChange) {
        g.window = {0, 0, display_.screenWidth, height};
    }
    layoutToolbar(g, height, display_.screenWidth, useDpi);
    logInfo(fmt::format("updateGeometry using height={}, padding={}", height, g.controlPadding));
    // During initialize this runs before the windows are created. A failed load is only logged
    // here, whereas initialize loads the images again and gives up if that fails.
    if (callbacks().goProcessImages(g.fullControl, g.halfControl)) {
        if (toolbar_->loadImages()) {
            toolbar_->updateButtonImages();
        } else {
            logInfo("updateGeometry failed to update images");
        }
    }
    display_.setup = layoutSetupWindow(g.window, display_.screenWidth, useDpi);
    guide_->resize();
}

int Win32WindowLayer::initialize(int wantWindowHeight, int wantLabelHeight) {
    logInfo(fmt::format("initialize start for thread: {}", GetCurrentThreadId()));
    instance_ = GetModuleHandleW(nullptr);
    display_.labelHeight = labelHeightFromSetting(wantLabelHeight);
    display_.primary.wantHeight = wantHeightFromSetting(wantWindowHeight);
    // The wanted height must be set before this call, which derives the toolbar height from it.
    updateGeometry(0, 0, 0, 0, 0);
    display_.primary.approvedY = 0;
    BOOL suppress = FALSE;
    // FALSE keeps Windows from silently swallowing exceptions thrown in timer callbacks.
    SetUserObjectInformationW(GetCurrentProcess(), UOI_TIMERPROC_EXCEPTION_SUPPRESSION, &suppress, sizeof(suppress));
    handCursor_ = win32::systemCursor(IDC_HAND);
    if (!toolbar_->loadImages()) return 1;
    setup_->createControlFont();
    richEdit_ = LoadLibraryW(L"MSFTEDIT.DLL");
    if (richEdit_ == nullptr) {
        logSystemError("initialize:LoadLibrary(RichEdit)");
        return 1;
    }
    // Registers the status bar class that createStatusBar uses.
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    if (!toolbar_->create() || !setup_->create() || !guide_->create()) return 1;
    // Comes last because a request needs an existing window to be posted to. A missing window or a
    // failed post is reported to the bridge as false.
    startPosting([this](PostedMessage message) {
        HWND target = windowFor(message);
        return target != nullptr && PostMessageW(target, messageNumber(message), 0, 0) != 0;
    });
    logInfo("initialize success");
    return 0;
}

HWND Win32WindowLayer::windowFor(PostedMessage message) const {
    switch (message) {
        case PostedMessage::OpenSetup: return setup_->window();
        case PostedMessage::OpenGuide:
        case PostedMessage::OpenScreenGuide:
        case PostedMessage::UpdateGuide:
        case PostedMessage::CloseGuide: return guide_->window();
        default: return toolbar_->window();
    }
}

bool Win32WindowLayer::handlePosted(UINT message) {
    // Accepts the numbers above WM_APP up to OpenMessageBox. The app bar callback lies among them
    // but comes from the shell with no request behind it, so running one for it would be out of
    // step.
    if (message <= WM_APP || message > messageNumber(PostedMessage::OpenMessageBox) ||
        message == WM_VOXMERE_APPBAR_CALLBACK) {
        return false;
    }
    runPosted();
    return true;
}

int Win32WindowLayer::runMessageLoop() {
    logInfo(fmt::format("starting message loop for thread {}", GetCurrentThreadId()));
    MSG message;
    bool first = true;
    long count = 0;
    int result = 0;
    while ((result = GetMessageW(&message, nullptr, 0, 0)) > 0) {
        if (first) logInfo("GetMessage received first message");
        first = false;
        // Tab and Enter move between and press the setup window's controls.
        HWND setup = setup_->window();
        // A message handled here has already been dispatched, so it must skip the calls below; it
        // is also left out of the count.
        if (setup != nullptr && IsDialogMessageW(setup, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
        ++count;
    }
    stopPosting();
    logInfo(fmt::format("GetMessage returned {} messages", count));
    // GetMessageW gives 0 for WM_QUIT, whose wParam is the exit code, and -1 for an error, which
    // becomes 1.
    return result < 0 ? 1 : static_cast<int>(message.wParam);
}

void Win32WindowLayer::onQuit() {
    toolbar_->destroy();
    setup_->destroy();
    guide_->destroy();
    // Makes GetMessageW return 0, which ends the loop in runMessageLoop with exit code 0.
    PostQuitMessage(0);
}

void Win32WindowLayer::onOpenMessageBox(const std::string& title, const std::string& message) {
    toolbar_->openMessageBox(title, message);
}

std::unique_ptr<WindowLayer> makeWindowLayer(WindowCallbacks& callbacks) {
    return std::make_unique<Win32WindowLayer>(callbacks);
}

}  // namespace voxmere::ui
