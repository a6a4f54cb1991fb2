// Windows input through SendInput; text crosses this boundary as UTF-8 and goes on as UTF-16.

#include <windows.h>

#include <shellapi.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <unordered_map>

#include "input/input.h"
#include "input/key_names.h"
#include "platform/utf16.h"

namespace voxmere::input {
namespace {

// Goes through microseconds so that fractions of a millisecond are kept.
void sleepMs(double milliseconds) {
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<std::int64_t>(milliseconds * 1000)));
}

// Built on the first call and kept. Several names may share one code, as "esc" and "escape" do,
// and the keys refer to string literals that are never freed.
const std::unordered_map<std::string_view, WORD>& virtualKeys() {
    static const std::unordered_map<std::string_view, WORD> keys = [] {
        std::unordered_map<std::string_view, WORD> table{
            {"backspace", VK_BACK}, {"delete", VK_DELETE}, {"enter", VK_RETURN}, {"tab", VK_TAB},
            {"esc", VK_ESCAPE}, {"escape", VK_ESCAPE}, {"up", VK_UP}, {"down", VK_DOWN}, {"right", VK_RIGHT},
            {"left", VK_LEFT}, {"home", VK_HOME}, {"end", VK_END}, {"pageup", VK_PRIOR}, {"pagedown", VK_NEXT},
            {"cmd", VK_LWIN}, {"lcmd", VK_LWIN}, {"rcmd", VK_RWIN}, {"alt", VK_MENU}, {"lalt", VK_LMENU},
            {"ralt", VK_RMENU}, {"ctrl", VK_CONTROL}, {"control", VK_CONTROL}, {"lctrl", VK_LCONTROL},
            {"rctrl", VK_RCONTROL}, {"shift", VK_SHIFT}, {"lshift", VK_LSHIFT}, {"rshift", VK_RSHIFT},
            {"capslock", VK_CAPITAL}, {"space", VK_SPACE}, {"insert", VK_INSERT}, {"menu", VK_APPS},
            {"print", VK_SNAPSHOT}, {"printscreen", VK_SNAPSHOT}, {"audio_mute", VK_VOLUME_MUTE},
            {"audio_vol_down", VK_VOLUME_DOWN}, {"audio_vol_up", VK_VOLUME_UP},
            {"audio_play", VK_MEDIA_PLAY_PAUSE}, {"audio_pause", VK_MEDIA_PLAY_PAUSE},
            {"audio_stop", VK_MEDIA_STOP}, {"audio_prev", VK_MEDIA_PREV_TRACK}, {"audio_next", VK_MEDIA_NEXT_TRACK},
            {"num_lock", VK_NUMLOCK}, {"num.", VK_DECIMAL}, {"num+", VK_ADD}, {"num-", VK_SUBTRACT},
            {"num*", VK_MULTIPLY}, {"num/", VK_DIVIDE}, {"num_enter", VK_RETURN}, {"num_equal", VK_OEM_PLUS},
        };
        static const char* const functionKeys[] = {"f1",  "f2",  "f3",  "f4",  "f5",  "f6",  "f7",  "f8",
                                                   "f9",  "f10", "f11", "f12", "f13", "f14", "f15", "f16",
                                                   "f17", "f18", "f19", "f20", "f21", "f22", "f23", "f24"};
        // The codes are consecutive: "f5" has index 4 and gets VK_F1 + 4, which is VK_F5. The
        // numpad digits below work the same way from VK_NUMPAD0.
        for (int i = 0; i < 24; ++i) table[functionKeys[i]] = static_cast<WORD>(VK_F1 + i);
        static const char* const numpad[] = {"num0", "num1", "num2", "num3", "num4",
                                             "num5", "num6", "num7", "num8", "num9"};
        for (int i = 0; i < 10; ++i) table[numpad[i]] = static_cast<WORD>(VK_NUMPAD0 + i);
        return table;
    }();
    return keys;
}

// Tells which keys need the extended flag. The arrow and navigation keys share scan codes with the
// numeric keypad, and the flag is what tells them apart.
bool isExtended(WORD vk) {
    switch (vk) {
        case VK_PAUSE: case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME: case VK_LEFT: case VK_UP:
        case VK_RIGHT: case VK_DOWN: case VK_SNAPSHOT: case VK_INSERT: case VK_DELETE: case VK_LWIN:
        case VK_RWIN: case VK_APPS: case VK_RCONTROL:
            return true;
        default:
            return vk >= 165 && vk <= 180;
    }
}

void sendKey(WORD vk, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    // The scan code is sent along with the virtual key for programs that read the hardware code
    // instead.
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = (down ? 0 : KEYEVENTF_KEYUP) | (isExtended(vk) ? KEYEVENTF_EXTENDEDKEY : 0);
    SendInput(1, &input, sizeof(INPUT));
}

// dx, dy and data matter only to the flags that use them: moves take the first two, the wheel
// takes data, and button events leave all three at 0.
void sendMouse(DWORD flags, LONG dx = 0, LONG dy = 0, DWORD data = 0) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = dx;
    input.mi.dy = dy;
    input.mi.mouseData = data;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof(INPUT));
}

// Keeps no state between calls: each one asks Windows for the current layout, screen or clipboard
// and sends its events through SendInput.
class WindowsDevice final : public EventDevice {
public:
    void keyToggle(std::string_view name, bool down) override {
        if (isSilentKey(name)) return;
        bool shift = false;
        // A code of 0 means no key, and nothing is sent. The shift result is ignored, since a
        // toggle concerns the named key alone.
        if (WORD vk = virtualKey(name, shift)) sendKey(vk, down);
    }

    void keyTap(std::string_view name, bool withShift) override {
        if (isSilentKey(name)) return;
        bool shift = false;
        const WORD vk = virtualKey(name, shift);
        if (vk == 0) {
            // A character that no key of the layout produces: type it instead.
            typeText(name);
            return;
        }
        // Shift goes down before the key and up after it, once only, even if both the character
        // and the caller call for it.
        if (shift || withShift) sendKey(VK_SHIFT, true);
        sendKey(vk, true);
        sleepMs(5);
        sendKey(vk, false);
        if (shift || withShift) sendKey(VK_SHIFT, false);
    }

    void typeText(std::string_view text) override {
        // Works on UTF-16 units, so a character outside the basic plane takes two rounds: U+1F600
        // is sent as D83D and then DE00, and the receiving program joins them.
        for (wchar_t unit : platform::toUtf16(text)) {
            INPUT inputs[2]{};
            for (int i = 0; i < 2; ++i) {
                inputs[i].type = INPUT_KEYBOARD;
                // With KEYEVENTF_UNICODE the scan code field carries the character, and wVk must
                // stay 0, as the initialiser left it. The keyboard layout plays no part.
                inputs[i].ki.wScan = static_cast<WORD>(unit);
                inputs[i].ki.dwFlags = KEYEVENTF_UNICODE | (i == 1 ? KEYEVENTF_KEYUP : 0);
            }
            // Press and release go in one call, so that no other input can come between them.
            SendInput(2, inputs, sizeof(INPUT));
        }
    }

    Point screenSize() override {
        if (GetSystemMetrics(SM_CMONITORS) == 1) return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        return {GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    }

    Point pointerPosition() override {
        // Starts at zero, so a failed query reports 0, 0.
        POINT point{};
        GetCursorPos(&point);
        return {point.x, point.y};
    }

    void moveTo(Point target) override {
        // At least 1, because the size is a divisor below.
        const std::int64_t width = std::max(1, GetSystemMetrics(SM_CXSCREEN));
        const std::int64_t height = std::max(1, GetSystemMetrics(SM_CYSCREEN));
        auto normalise = [](std::int64_t value, std::int64_t size) {
            // Absolute moves use a scale of 65536 steps across the screen. The division truncates,
            // and the extra step away from zero makes up for it: pixel 1 of 1920 gives 34, which
            // scales back to just under 1, while 35 gives just over 1. The middle, 960, becomes
            // 32769.
            return static_cast<LONG>(value * 65536 / size + (value < 0 ? -1 : 1));
        };
        sendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, normalise(target.x, width), normalise(target.y, height));
    }

    Result<std::string> clipboardText() override {
        // Only one program at a time can have the clipboard open, so this may fail while another
        // uses it. Once it is open, every path below must reach CloseClipboard.
        if (!OpenClipboard(nullptr)) return makeError("could not open the clipboard: error {}", GetLastError());
        Result<std::string> result = Error("the clipboard holds no text");
        // The handle still belongs to the clipboard and must not be freed. Its text is converted
        // before the clipboard is closed, while the handle is still valid.
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            if (auto* text = static_cast<const wchar_t*>(GlobalLock(data))) {
                result = platform::toUtf8(text);
                GlobalUnlock(data);
            } else {
                result = Error("could not lock the clipboard text");
            }
        }
        CloseClipboard();
        return result;
    }

    MaybeError openInBrowser(const std::string& path) override {
        std::error_code ignored;
        // path is UTF-8; built from a plain narrow string, it would be read in the system's code
        // page and non-ASCII names would be misread.
        const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::u8path(path), ignored);
        if (!std::filesystem::exists(absolute, ignored)) return makeError("help page not found: {}", path);
        // Must outlive the ShellExecuteExW call, since lpFile points into it.
        const std::wstring file = absolute.wstring();
        SHELLEXECUTEINFOW open{};
        open.cbSize = sizeof(open);
        // The first flag asks for the started process's handle, which is checked below and has to
        // be closed here. The second suppresses the system's error dialogs, so that a failure
        // comes back to the caller instead.
        open.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
        open.lpVerb = L"open";
        open.lpFile = file.c_str();
        open.nShow = SW_SHOWNORMAL;
        if (!ShellExecuteExW(&open)) {
            return makeError("no browser opened it (error {}); choose a default browser for web pages",
                             static_cast<unsigned long>(GetLastError()));
        }
        // No process when a running program took the page over.
        if (open.hProcess == nullptr) return std::nullopt;
        // Closes the handle on every return below. The program itself is not affected and keeps
        // running.
        const std::unique_ptr<void, decltype(&CloseHandle)> process(open.hProcess, &CloseHandle);
        // A program set to open web pages that finds no browser (as Wine's does) ends at once with
        // a failure status; a browser that opened the page is still running or ended with 0.
        DWORD status = 0;
        // Waits at most two seconds. A timeout means the program is still running and counts as
        // success, as does an exit code that cannot be read.
        if (WaitForSingleObject(process.get(), 2000) == WAIT_OBJECT_0 && GetExitCodeProcess(process.get(), &status) &&
            status != 0) {
            return makeError("no browser opened it (the program for web pages failed with status {}); choose a "
                             "default browser for web pages",
                             static_cast<unsigned long>(status));
        }
        return std::nullopt;
    }

protected:
    void buttonEvent(Button button, bool down) override {
        switch (button) {
            case Button::Left: sendMouse(down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP); return;
            case Button::Right: sendMouse(down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP); return;
            case Button::Middle: sendMouse(down ? MOUSEEVENTF_MIDDLEDOWN : MOUSEEVENTF_MIDDLEUP); return;
        }
    }

    void wheelNotch(int direction) override {
        // The wheel amount is signed but travels in an unsigned field: down is -120, stored as
        // 0xFFFFFF88, and is read back as a negative number.
        sendMouse(MOUSEEVENTF_WHEEL, 0, 0, static_cast<DWORD>(direction > 0 ? WHEEL_DELTA : -WHEEL_DELTA));
    }

private:
    // Returns 0 when no single key, alone or with Shift, stands for the name. For names in the
    // table shift stays false.
    static WORD virtualKey(std::string_view name, bool& shift) {
        shift = false;
        if (auto found = virtualKeys().find(name); found != virtualKeys().end()) return found->second;
        const std::wstring wide = platform::toUtf16(name);
        // VkKeyScanW takes one UTF-16 unit, so an empty name, a longer word or a surrogate pair
        // has no key here.
        if (wide.size() != 1) return 0;
        // The low byte of the result is the key and the high byte its modifiers, with bit 0 for
        // Shift; -1 means the layout lacks the character. On a US layout "A" gives 0x0141: key
        // 0x41 with Shift.
        const SHORT scan = VkKeyScanW(wide[0]);
        if (scan == -1) return 0;
        // Only Shift is added here; characters that need other modifiers are typed as text.
        if ((scan >> 8) & ~1) return 0;
        shift = (scan >> 8) & 1;
        return static_cast<WORD>(scan & 0xFF);
    }
};

}  // namespace

// There is no connection to open on Windows, so this returns a device and no error.
Result<std::unique_ptr<Device>> makeDevice() { return std::make_unique<WindowsDevice>(); }

}  // namespace voxmere::input
