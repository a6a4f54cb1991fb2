// The Win32 window layer on a real (wine) desktop, driven through the UI service the way the
// program drives it. Run by scripts/test --windows on a private Xvfb display; keeps screenshots
// in the artifacts folder.
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>
#include <shellapi.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>


#include "interpreter/screenshot/capture.h"
#include "log/log.h"
#include "messaging/bus.h"
#include "platform/utf16.h"
#include "support/window_surface_windows.h"
#include "support/button_images.h"
#include "support/eventually.h"
#include "support/screen_pixels.h"
#include "support/temporary_directory.h"
#include "ui/pointer.h"
#include "ui/service.h"
#include "ui/windows/win32_window_layer.h"

namespace voxmere::ui {
namespace {

using namespace std::chrono_literals;
using messaging::UiRequest;
using ::testing::HasSubstr;

using support::pixel;
using support::Rgb;

const std::filesystem::path artifacts = VOXMERE_TEST_ARTIFACTS;

// Wine is slow to start windows: longer waits than elsewhere.
bool eventually(const std::function<bool()>& condition, std::chrono::seconds limit = 20s) {
    return support::eventually(condition, limit);
}

screenshot::Image capture(const std::string& name) { return support::capture(artifacts, "win32-" + name); }

// What a window shows, kept under the name.
screenshot::Image captureWindow(const std::string& name, HWND from) {
    screenshot::Image image = support::captureWindowSurface(from);
    support::keep(image, artifacts, "win32-" + name);
    return image;
}

const Rgb toolbarGrey{30, 30, 30};
const Rgb keyRed{255, 0, 0};

std::string windowText(HWND window) {
    std::wstring wide(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    wide.resize(static_cast<std::size_t>(GetWindowTextW(window, wide.data(), static_cast<int>(wide.size()))));
    const std::string utf8 = platform::toUtf8(wide);
    // A rich edit gives its line breaks as CR LF.
    std::string text;
    for (char c : utf8) {
        if (c != '\r') text += c;
    }
    return text;
}

// The top an app bar asking for the top edge is offered: below every other bar there.
LONG offeredTop(HWND bar) {
    APPBARDATA data{};
    data.cbSize = sizeof(data);
    data.hWnd = bar;
    data.uEdge = ABE_TOP;
    data.rc = {0, 0, 1920, 30};
    SHAppBarMessage(ABM_QUERYPOS, &data);
    return data.rc.top;
}

class WindowLayerOnWin32 : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        directory = new support::TemporaryDirectory;
        const std::filesystem::path& root = directory->path();
        ASSERT_TRUE(support::writeButtonImages(root, support::ButtonAlpha::MicrophoneLeftHalfTransparent));
        std::filesystem::current_path(root);
        ASSERT_FALSE(log::Initialize(false));

        bus = new messaging::Bus;
        pointer = makePointerControl().release();
        SettingsAccess settings;
        settings.userInterfaceHeight = 48;
        settings.labelFontHeight = 14;
        settings.microphoneThreshold = 500;
        settings.errorMessages = [] { return std::string(); };
        settings.getThreshold = [] { return storedThreshold.load(); };
        settings.getGap = [] { return storedGap.load(); };
        settings.setThreshold = [](const std::string& text) -> Result<std::string> {
            const bool changed = std::stoll(text) != storedThreshold.exchange(std::stoll(text));
            return changed ? "Threshold updated." : "Threshold unchanged.";
        };
        settings.setGap = [](const std::string& text) -> Result<std::string> {
            const bool changed = std::stoll(text) != storedGap.exchange(std::stoll(text));
            return changed ? "Gap updated." : "Gap unchanged.";
        };
        // The check box is the contract suite's; here it only needs to save.
        settings.setStartAtLogin = [](bool) -> Result<std::string> { return std::string(); };
        settings.applyStartAtLogin = [](bool) -> MaybeError { return std::nullopt; };
        service = new Service(*bus, *pointer, settings);
        layer = new Win32WindowLayer(*service);
        service->setWindowLayer(layer);

        std::promise<bool> initialized;
        std::future<bool> ready = initialized.get_future();
        windowThread = std::thread([&initialized] {
            service->runWindowThread([&initialized](bool ok) { initialized.set_value(ok); });
        });
        ASSERT_TRUE(ready.get()) << logText();
        listener = std::thread([] { service->runListener(true); });
    }

    static void TearDownTestSuite() {
        HWND otherBar = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        bus->UiQuitChannel.send(true);
        listener.join();
        windowThread.join();
        // The toolbar left the shell's list of app bars: the top edge is free again.
        APPBARDATA data{};
        data.cbSize = sizeof(data);
        data.hWnd = otherBar;
        SHAppBarMessage(ABM_NEW, &data);
        EXPECT_EQ(offeredTop(otherBar), 0);
        SHAppBarMessage(ABM_REMOVE, &data);
        DestroyWindow(otherBar);
        const std::string lines = logText();
        EXPECT_THAT(lines, HasSubstr("Win32: WM_DESTROY for primary window\n"));
        EXPECT_THAT(lines, HasSubstr("Win32: WM_DESTROY for setup window\n"));
        EXPECT_THAT(lines, HasSubstr("Win32: WM_DESTROY for guide window\n"));
        EXPECT_THAT(lines, HasSubstr("Win32: GetMessage returned "));
        // After the loop has ended, work handed over is released at once.
        layer->appendHistory(std::string(1000, 'x'));
        layer->openScreenGuideWindow({{"1", 0, 0}, {"2", 5, 5}});
        layer->openSetup(1, 2, true, "late");
        log::Terminate();
        delete layer;
        delete service;
        delete pointer;
        delete bus;
        std::filesystem::current_path(std::filesystem::temp_directory_path());
        delete directory;
    }

    static std::string logText() {
        std::ifstream in(directory->path() / "log.txt", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Runs on the window thread and waits for the result.
    template <class F>
    static auto onWindowThread(F f) {
        std::promise<decltype(f())> result;
        auto future = result.get_future();
        layer->runOnWindowThread([&] { result.set_value(f()); });
        return future.get();
    }

    static HWND toolbar() { return FindWindowW(L"primaryWindowClass", L"Voxmere Voice"); }
    static HWND setupWindow() { return FindWindowW(L"setupWindowClass", L"Voxmere Voice Setup"); }
    static HWND guideWindow() { return FindWindowW(L"guideWindowClass", L"Voxmere Voice Guide"); }

    static inline support::TemporaryDirectory* directory = nullptr;
    static inline messaging::Bus* bus = nullptr;
    static inline PointerControl* pointer = nullptr;
    static inline Service* service = nullptr;
    static inline Win32WindowLayer* layer = nullptr;
    static inline std::thread windowThread;
    static inline std::thread listener;
    static inline std::atomic<std::int64_t> storedThreshold{500};
    static inline std::atomic<std::int64_t> storedGap{1000};
};

TEST_F(WindowLayerOnWin32, ToolbarDocksAsAnAppBarOnTheApprovedRectangle) {
    // Shown a second after creation.
    ASSERT_TRUE(eventually([] { return toolbar() != nullptr && IsWindowVisible(toolbar()); })) << logText();
    RECT r;
    GetWindowRect(toolbar(), &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 1920);
    EXPECT_EQ(r.bottom, 48);
    EXPECT_NE(GetWindowLongPtrW(toolbar(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    // It never takes the keyboard, not even when clicked.
    EXPECT_NE(GetWindowLongPtrW(toolbar(), GWL_EXSTYLE) & WS_EX_NOACTIVATE, 0);
    EXPECT_EQ(SendMessageW(toolbar(), WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(toolbar()),
                           MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)),
              MA_NOACTIVATE);
    const std::string lines = logText();
    EXPECT_THAT(lines, HasSubstr("Win32: Appbar ABM_QUERYPOS approved rectangle: left=0, top=0, right=1920, bottom=48\n"));
    EXPECT_THAT(lines, HasSubstr("Win32: Appbar ABM_SETPOS rectangle: left=0, top=0, right=1920, bottom=48\n"));
    EXPECT_THAT(lines, HasSubstr("UI: received monitor size: 1920x1080, scaling: 1.000000\n"));
    // The shell knows the bar: another bar on the top edge is offered the place below it. (Wine's
    // shell does not shrink the work area for app bars, so that cannot be shown here.)
    HWND otherBar = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    APPBARDATA data{};
    data.cbSize = sizeof(data);
    data.hWnd = otherBar;
    ASSERT_TRUE(SHAppBarMessage(ABM_NEW, &data));
    EXPECT_EQ(offeredTop(otherBar), 48);
    SHAppBarMessage(ABM_REMOVE, &data);
    DestroyWindow(otherBar);
}

// A bitmap control draws no alpha: the button images are flattened onto the toolbar's grey.
// (Where the controls sit is part of the contract every layer keeps.)
TEST_F(WindowLayerOnWin32, ButtonImagesShowTheToolbarThroughTheirTransparentParts) {
    ASSERT_TRUE(eventually([] { return toolbar() != nullptr && IsWindowVisible(toolbar()); }));
    bus->UiChannel.send(UiRequest{.Type = messaging::UiRequestType_MicrophoneOn});
    screenshot::Image image;
    ASSERT_TRUE(eventually([&] {
        image = capture("toolbar");
        return pixel(image, 34, 20) == (Rgb{0, 200, 0});
    }));
    // The transparent half of the button shows the toolbar, not black.
    EXPECT_EQ(pixel(image, 10, 20), toolbarGrey);
}

// The log tells when an entry arrived while the user worked in the history (the contract checks
// that the selection is kept).
TEST_F(WindowLayerOnWin32, AnEntryForAFocusedHistoryIsLogged) {
    ASSERT_TRUE(eventually([] { return toolbar() != nullptr && IsWindowVisible(toolbar()); }));
    HWND history = GetDlgItem(toolbar(), 103);
    onWindowThread([&] {
        SetForegroundWindow(toolbar());
        SetFocus(history);
        return true;
    });
    bus->UiChannel.send(UiRequest{.Type = messaging::UiRequestType_UtteranceComplete, .Text = "\n2. kept"});
    EXPECT_TRUE(eventually([] { return logText().find("Win32: History has focus\n") != std::string::npos; })) << logText();
    onWindowThread([] { return SetFocus(nullptr); });
}

TEST_F(WindowLayerOnWin32, LongHistoryLinesWrapAtThePaneWidth) {
    ASSERT_TRUE(eventually([] { return toolbar() != nullptr && IsWindowVisible(toolbar()); }));
    HWND history = GetDlgItem(toolbar(), 103);
    std::string line = "\n4.";
    for (int i = 0; i < 60; ++i) line += " word" + std::to_string(i);
    bus->UiChannel.send(UiRequest{.Type = messaging::UiRequestType_UtteranceComplete, .Text = line});
    ASSERT_TRUE(eventually([&] { return windowText(history).find("word59") != std::string::npos; }));
    // The end of the entry shows: dark text in the pane, left of its vertical scroll bar.
    const auto textShows = [](const screenshot::Image& image) {
        for (int y = 6; y < 42; ++y) {
            for (int x = 970; x < 1860; ++x) {
                if (pixel(image, x, y).r < 100) return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(eventually([&] { return textShows(capture("history-wrapped")); }));
    // The one long entry takes several rows of the pane, and no scroll bar runs across it.
    const auto rows = onWindowThread([&] { return SendMessageW(history, EM_GETLINECOUNT, 0, 0); });
    const std::string text = windowText(history);
    const auto entries = std::count(text.begin(), text.end(), '\n') + 1;
    EXPECT_GT(rows, entries) << text;
    SCROLLBARINFO across{};
    across.cbSize = sizeof(across);
    const bool shown = GetScrollBarInfo(history, OBJID_HSCROLL, &across) &&
                       (across.rgstate[0] & STATE_SYSTEM_INVISIBLE) == 0;
    EXPECT_FALSE(shown);
}

TEST_F(WindowLayerOnWin32, ToolbarStaysAboveAWindowThatComesToTheFront) {
    ASSERT_TRUE(eventually([] { return toolbar() != nullptr && IsWindowVisible(toolbar()); }));
    // Another program's window over the top of the screen, brought to the front and clicked, as
    // a click through the mouse grid does.
    WNDCLASSW otherClass{};
    otherClass.lpfnWndProc = DefWindowProcW;
    otherClass.hInstance = GetModuleHandleW(nullptr);
    otherClass.hbrBackground = CreateSolidBrush(RGB(255, 0, 255));
    otherClass.lpszClassName = L"VoxmereOtherProgram";
    RegisterClassW(&otherClass);
    HWND other = CreateWindowExW(0, L"VoxmereOtherProgram", L"other program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900, 400,
                                 nullptr, nullptr, otherClass.hInstance, nullptr);
    ASSERT_NE(other, nullptr);
    SetForegroundWindow(other);
    SetCursorPos(600, 300);
    INPUT click[2] = {};
    click[0].type = INPUT_MOUSE;
    click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    click[1] = click[0];
    click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, click, sizeof(INPUT));
    const Rgb magenta{255, 0, 255};
    // The other window shows below the toolbar; the toolbar's own strip shows the toolbar.
    screenshot::Image image;
    const bool shownBelow = eventually(
        [&] {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
            image = capture("toolbar-over-other-window");
            return pixel(image, 600, 300) == magenta && pixel(image, 2, 20) == toolbarGrey;
        },
        10s);
    DestroyWindow(other);
    EXPECT_TRUE(shownBelow) << "toolbar strip " << pixel(image, 2, 20) << ", other window " << pixel(image, 600, 300);
    EXPECT_NE(GetWindowLongPtrW(toolbar(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
}

// Beyond the contract: the overlay is a layered, colour-keyed, top-most window that never takes
// the keyboard, and its messages are logged.
TEST_F(WindowLayerOnWin32, GuideOverlayIsAColourKeyedLayerThatTakesNoKeyboard) {
    ASSERT_TRUE(eventually([] { return guideWindow() != nullptr; }));
    HWND guide = guideWindow();
    ASSERT_TRUE(eventually([] { return logText().find("UI: Monitor size updated: 1920x1080") != std::string::npos; }));
    bus->UiChannel.send(UiRequest{.Type = messaging::UiRequestType_OpenGuideGrid});
    screenshot::Image image;
    ASSERT_TRUE(eventually([&] {
        image = captureWindow("guide-grid", guide);
        return IsWindowVisible(guide) && pixel(image, 639, 700) == (Rgb{255, 255, 255});
    })) << logText();
    // Between the lines the overlay has the colour that the window system keys out.
    EXPECT_EQ(pixel(image, 500, 700), keyRed);
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(guide, &key, &alpha, &flags));
    EXPECT_EQ(key, RGB(255, 0, 0));
    EXPECT_EQ(flags, static_cast<DWORD>(LWA_COLORKEY));
    const LONG_PTR extended = GetWindowLongPtrW(guide, GWL_EXSTYLE);
    EXPECT_EQ(extended & (WS_EX_LAYERED | WS_EX_TOPMOST), WS_EX_LAYERED | WS_EX_TOPMOST);
    EXPECT_NE(GetForegroundWindow(), guide);

    bus->UiChannel.send(UiRequest{.Type = messaging::UiRequestType_SelectGuide, .GuideSelection = 3});
    bus->UiChannel.send(UiRequest{.Type = messaging::UiRequestType_OpenGuideScreen, .ScreenLabels = {{200, 300}}});
    auto reply = std::make_shared<messaging::Channel<bool>>(1);
    bus->UiChannel.send(UiRequest{.Type = messaging::UiRequestType_CloseGuide, .CloseGuideChannel = reply});
    std::optional<bool> closed;
    ASSERT_TRUE(eventually([&] {
        closed = reply->tryReceive();
        return closed.has_value();
    }));
    EXPECT_FALSE(IsWindowVisible(guide));
    const std::string lines = logText();
    EXPECT_THAT(lines, HasSubstr("Win32: WM_VOXMERE_OPEN_GUIDE\n"));
    EXPECT_THAT(lines, HasSubstr("Win32: WM_VOXMERE_UPDATE_GUIDE\n"));
    EXPECT_THAT(lines, HasSubstr("Win32: WM_VOXMERE_OPEN_SCREEN_GUIDE\n"));
    EXPECT_THAT(lines, HasSubstr("Win32: WM_VOXMERE_CLOSE_GUIDE\nUI: guide window closed\n"));
}

}  // namespace
}  // namespace voxmere::ui
