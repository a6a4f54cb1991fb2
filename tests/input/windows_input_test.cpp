// The Windows device against a window of our own that records what reaches it (runs under Wine
// in the Windows build).

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "input/input.h"
#include "support/window_messages.h"

namespace voxmere::input {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> gEvents;

LRESULT CALLBACK recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CHAR:
            gEvents.push_back("char " + std::to_string(static_cast<unsigned>(wParam)));
            return 0;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // Unicode text arrives as VK_PACKET key-downs followed by its characters.
            if (wParam == VK_PACKET) return 0;
            gEvents.push_back("key " + std::to_string(static_cast<unsigned>(wParam)));
            return 0;
        case WM_LBUTTONDOWN:
            gEvents.push_back("left");
            return 0;
        case WM_RBUTTONDOWN:
            gEvents.push_back("right");
            return 0;
        case WM_MBUTTONDOWN:
            gEvents.push_back("middle");
            return 0;
        case WM_MOUSEWHEEL:
            gEvents.push_back("wheel " + std::to_string(GET_WHEEL_DELTA_WPARAM(wParam)));
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

class WindowsInput : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = recordingProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"VoxmereInputTest";
        RegisterClassW(&windowClass);
        window = CreateWindowExW(WS_EX_TOPMOST, L"VoxmereInputTest", L"input test", WS_POPUP | WS_VISIBLE, 0, 0,
                                 GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                                 windowClass.hInstance, nullptr);
        if (!window) GTEST_SKIP() << "no desktop to open a window on";
        // Keys reach only the focused window, and under a busy X server focus arrives late: wait
        // until the window has it rather than for a fixed time.
        SetForegroundWindow(window);
        SetFocus(window);
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while ((GetForegroundWindow() != window || GetFocus() != window) &&
               std::chrono::steady_clock::now() < deadline) {
            support::pumpWindowMessages(10ms);
            SetForegroundWindow(window);
            SetFocus(window);
        }
        ASSERT_EQ(GetForegroundWindow(), window) << "the test window never came to the front";
        support::pumpWindowMessages(20ms);
        gEvents.clear();
        auto made = makeDevice();
        ASSERT_TRUE(made);
        device = std::move(*made);
    }
    void TearDown() override {
        if (window) DestroyWindow(window);
    }

    // Handles messages until count events were recorded (the limit only bounds a failing run).
    std::vector<std::string> collect(std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (gEvents.size() < count && std::chrono::steady_clock::now() < deadline) support::pumpWindowMessages(10ms);
        return std::exchange(gEvents, {});
    }
    // Handles messages until the given event was recorded: for inputs whose other events vary.
    std::vector<std::string> collectThrough(const std::string& last) {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (std::find(gEvents.begin(), gEvents.end(), last) == gEvents.end() &&
               std::chrono::steady_clock::now() < deadline) {
            support::pumpWindowMessages(10ms);
        }
        return std::exchange(gEvents, {});
    }

    HWND window = nullptr;
    std::unique_ptr<Device> device;
};

TEST_F(WindowsInput, TypesUnicodeText) {
    device->typeText("Hé€");
    EXPECT_EQ(collect(3), (std::vector<std::string>{"char 72", "char 233", "char 8364"}));
}

TEST_F(WindowsInput, TapsNamedKeys) {
    device->keyTap("enter");
    device->keyTap("f5");
    device->keyTap("audio_rewind");
    device->keyTap("left");
    // Enter also brings its character, and the media key goes to no window under Wine: wait for
    // the last key and compare only the key-downs.
    const std::vector<std::string> events = collectThrough("key 37");
    std::vector<std::string> keys;
    for (const auto& event : events) {
        if (event.rfind("key ", 0) == 0) keys.push_back(event);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"key 13", "key 116", "key 37"}));
}

TEST_F(WindowsInput, PointerButtonsAndWheel) {
    device->moveTo({200, 150});
    EXPECT_EQ(device->pointerPosition(), (Point{200, 150}));
    device->moveBy({-20, 10});
    EXPECT_EQ(device->pointerPosition(), (Point{180, 160}));
    device->click(Button::Left, false);
    device->click(Button::Right, false);
    device->wheel(-1, 1);
    EXPECT_EQ(collect(3), (std::vector<std::string>{"left", "right", "wheel -120"}));
}

// Pages of a made-up type whose "open" command is cmd ending with a given status: a program set
// to open web pages that fails (as Wine's does when the desktop has no browser) or succeeds.
class PageOpener {
public:
    explicit PageOpener(int status) {
        const std::wstring command = L"cmd.exe /c exit " + std::to_wstring(status) + L" \"%1\"";
        RegSetKeyValueW(HKEY_CLASSES_ROOT, L".voxmerepage", nullptr, REG_SZ, L"VoxmerePage",
                        sizeof(L"VoxmerePage"));
        RegSetKeyValueW(HKEY_CLASSES_ROOT, L"VoxmerePage\\shell\\open\\command", nullptr, REG_SZ,
                        command.c_str(), static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    }
    ~PageOpener() {
        RegDeleteTreeW(HKEY_CLASSES_ROOT, L".voxmerepage");
        RegDeleteTreeW(HKEY_CLASSES_ROOT, L"VoxmerePage");
    }
};

TEST(WindowsHelpPages, SaysSoWhenNoBrowserOpensThePage) {
    const auto page = std::filesystem::temp_directory_path() / "voxmere-help.voxmerepage";
    std::ofstream(page) << "<html></html>";
    auto device = makeDevice();
    ASSERT_TRUE(device);
    {
        PageOpener failing(3);
        const MaybeError error = (*device)->openInBrowser(page.string());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message(),
                  "no browser opened it (the program for web pages failed with status 3); choose a default browser "
                  "for web pages");
    }
    {
        PageOpener working(0);
        const MaybeError error = (*device)->openInBrowser(page.string());
        EXPECT_FALSE(error) << error->message();
    }
    const MaybeError missing = (*device)->openInBrowser((page.parent_path() / "missing.voxmerepage").string());
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->message().rfind("help page not found: ", 0), 0u) << missing->message();
    std::filesystem::remove(page);
}

}  // namespace
}  // namespace voxmere::input
