// The window layers' common contract (window_layer_contract.h) on the Win32 layer, on the wine
// desktop of scripts/test --windows.
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include "window_layer_contract.h"

#include <thread>

#include "log/log.h"
#include "platform/utf16.h"
#include "support/window_surface_windows.h"
#include "ui/windows/win32_window_layer.h"

namespace voxmere::ui {
namespace {

// Looked up by class and title on each call, so the result is null while no such window exists.
HWND toolbar() { return FindWindowW(L"primaryWindowClass", L"Voxmere Voice"); }
HWND setupWindow() { return FindWindowW(L"setupWindowClass", L"Voxmere Voice Setup"); }
HWND guideWindow() { return FindWindowW(L"guideWindowClass", L"Voxmere Voice Guide"); }
HWND history() { return GetDlgItem(toolbar(), 103); }
// #32770 is the system's own dialog class, which message boxes use; the title tells this one
// apart.
HWND errorMessageBox() { return FindWindowW(L"#32770", L"Voxmere Voice Error"); }

std::string windowText(HWND window) {
    // One extra place holds the terminating null. The second resize cuts to the count really
    // copied, so a window without text gives an empty string.
    std::wstring wide(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    wide.resize(static_cast<std::size_t>(GetWindowTextW(window, wide.data(), static_cast<int>(wide.size()))));
    // A rich edit gives its line breaks as CR LF.
    std::string text;
    for (char c : platform::toUtf8(wide)) {
        if (c != '\r') text += c;
    }
    return text;
}

std::string statusText(HWND bar) {
    wchar_t text[256] = {};
    SendMessageW(bar, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text));
    return platform::toUtf8(text);
}

CHARRANGE historySelectionRange() {
    // Positions count characters, and cpMin equals cpMax when there is only a caret.
    CHARRANGE range{};
    SendMessageW(history(), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    return range;
}

// SendInput has no target window: the keys go to whatever has the keyboard, so the right window
// must be in front first.
void pressKeys(const std::vector<WORD>& keys) {
    for (WORD key : keys) {
        INPUT input[2] = {};
        input[0].type = INPUT_KEYBOARD;
        input[0].ki.wVk = key;
        input[1] = input[0];
        input[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, input, sizeof(INPUT));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
}

// The virtual-key codes of 0 to 9 equal their character codes, so "800" needs no table. This does
// not hold for a minus sign.
std::vector<WORD> digitKeys(const std::string& digits) { return {digits.begin(), digits.end()}; }

// What a window shows, kept under the name.
screenshot::Image captureWindow(const std::string& name, HWND from) {
    screenshot::Image image = support::captureWindowSurface(from);
    support::keep(image, VOXMERE_TEST_ARTIFACTS, name);
    return image;
}

// Lets the shared contract suite work the Win32 layer through static functions. State is read from
// the live controls by their ids, not from the layer, and input arrives as window messages or key
// strokes.
struct Win32Driver {
    using Layer = Win32WindowLayer;
    static constexpr const char* prefix = "win32-contract-";

    static void prepare(const std::filesystem::path&) { ASSERT_FALSE(log::Initialize(false)); }
    static void finish() { log::Terminate(); }

    static bool toolbarShown() { return toolbar() != nullptr && IsWindowVisible(toolbar()); }
    static std::string modePaneText() { return windowText(GetDlgItem(toolbar(), 102)); }
    static std::string historyPaneText() { return windowText(history()); }
    static void selectInHistory(int from, int to) {
        // SetFocus only reaches windows of the calling thread's message queue, so this must run on
        // the window thread.
        SetForegroundWindow(toolbar());
        SetFocus(history());
        SendMessageW(history(), EM_SETSEL, from, to);
    }
    static std::string historySelection() {
        const CHARRANGE range = historySelectionRange();
        // A selection from 2 to 5 needs four places: three characters and the terminating null,
        // which the returned length leaves out.
        std::wstring text(static_cast<std::size_t>(range.cpMax - range.cpMin) + 1, L'\0');
        const auto length = SendMessageW(history(), EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<std::size_t>(length));
        return platform::toUtf8(text);
    }
    static void leaveHistory() { SetFocus(nullptr); }
    // The caret after the newest text: the pane shows its end.
    static bool historyShowsItsEnd() {
        // The default count takes a line break as one character, as selection positions do. The
        // length of the window text would be too large, as it has CR LF there.
        GETTEXTLENGTHEX characters{GTL_DEFAULT, 1200};
        const auto length =
            static_cast<LONG>(SendMessageW(history(), EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&characters), 0));
        const CHARRANGE range = historySelectionRange();
        return range.cpMin == length && range.cpMax == length;
    }

    static bool setupShown() { return setupWindow() != nullptr && IsWindowVisible(setupWindow()); }
    static std::string setupThreshold() { return windowText(GetDlgItem(setupWindow(), 110)); }
    static std::string setupGap() { return windowText(GetDlgItem(setupWindow(), 112)); }
    static std::string setupStatus() { return statusText(GetDlgItem(setupWindow(), 115)); }
    static bool setupStartAtLogin() {
        return SendMessageW(GetDlgItem(setupWindow(), 116), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    // A click takes the focus; it goes back to the threshold, ready to be typed over as when the
    // window opened.
    static void clickStartAtLogin() {
        SendMessageW(GetDlgItem(setupWindow(), 116), BM_CLICK, 0, 0);
        HWND threshold = GetDlgItem(setupWindow(), 110);
        SetFocus(threshold);
        // From 0 to -1 selects the whole field, so the next digit replaces the old value.
        SendMessageW(threshold, EM_SETSEL, 0, -1);
    }
    static std::string setupAbout() { return windowText(GetDlgItem(setupWindow(), 117)); }
    // Posted, not sent: the call returns before the window has handled it, so a caller has to wait
    // for the effect.
    static void closeSetupFromItsFrame() { PostMessageW(setupWindow(), WM_CLOSE, 0, 0); }
    // The threshold is ready to be typed over when the window opens; Tab moves to the gap,
    // Enter saves.
    static bool typeSetupValuesAndPressEnter(const std::string& threshold, const std::string& gap) {
        // Keys sent too early would land in another window. On a timeout the test is marked as
        // failed and nothing is typed.
        if (!contract::eventually([] { return GetForegroundWindow() == setupWindow(); })) {
            ADD_FAILURE() << "the setup window is not in front";
            return false;
        }
        // "800" and "1500" become nine keys: 8 0 0 Tab 1 5 0 0 Enter.
        std::vector<WORD> keys = digitKeys(threshold);
        keys.push_back(VK_TAB);
        for (WORD key : digitKeys(gap)) keys.push_back(key);
        keys.push_back(VK_RETURN);
        pressKeys(keys);
        return true;
    }

    static bool guideShown() { return guideWindow() != nullptr && IsWindowVisible(guideWindow()); }
    static screenshot::Image guideImage(const std::string& name) { return captureWindow(prefix + name, guideWindow()); }

    static std::optional<std::string> errorMessageBoxText() {
        HWND box = errorMessageBox();
        if (box == nullptr || !IsWindowVisible(box)) return std::nullopt;
        std::string shown;
        // The callback captures nothing, as a Windows callback must, so the string travels through
        // LPARAM. It outlives the calls because the enumeration ends before this function returns.
        EnumChildWindows(
            box,
            [](HWND child, LPARAM data) {
                reinterpret_cast<std::string*>(data)->append(windowText(child) + "|");
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&shown));
        return shown;
    }
    // The same command a press of the OK button sends.
    static void answerMessageBox() { PostMessageW(errorMessageBox(), WM_COMMAND, IDOK, 0); }
};

}  // namespace

namespace contract {
// Has to stand in the suite's own namespace, where the macro looks up the registered tests.
INSTANTIATE_TYPED_TEST_SUITE_P(Win32, WindowLayerContract, Win32Driver);
}  // namespace contract

}  // namespace voxmere::ui
