// The focus watcher with two Win32 windows of different classes (runs under Wine in the Windows
// build): an application mode follows them into the interpreter's active commands.

#include <algorithm>
#include <windows.h>

#include <mutex>

#include <gtest/gtest.h>

#include "focus/focus_watcher.h"
#include "interpreter/fixture.h"
#include "support/eventually.h"
#include "support/window_messages.h"

namespace voxmere::testing {
namespace {

using namespace std::chrono_literals;
using messaging::FocusedWindow;

// A top-level window of its own class, as another program would show it.
class TestWindow {
public:
    TestWindow(const wchar_t* windowClass, const wchar_t* title) : className_(windowClass) {
        WNDCLASSW description{};
        description.lpfnWndProc = DefWindowProcW;
        description.hInstance = GetModuleHandleW(nullptr);
        description.lpszClassName = windowClass;
        RegisterClassW(&description);
        window_ = CreateWindowExW(0, windowClass, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    ~TestWindow() {
        DestroyWindow(window_);
        UnregisterClassW(className_, GetModuleHandleW(nullptr));
    }
    bool created() const { return window_ != nullptr; }
    HWND handle() const { return window_; }
    void activate() { SetForegroundWindow(window_); }
    void retitle(const wchar_t* title) { SetWindowTextW(window_, title); }

private:
    const wchar_t* className_;
    HWND window_ = nullptr;
};

class FocusOnWindows : public InterpreterFixture {
protected:
    void SetUp() override {
        auto editor = withApplication(mode("editor", {command("save", {call("keyPress", {"ctrl", "s"})})}),
                                      {"VoxmereTestEditor"});
        auto mail = withApplication(mode("mail", {command("reply", {})}), {"title:*inbox*"});
        data.Modes = {mode("global", {}), editor, mail};
        start();
    }
    void TearDown() override { watcher.reset(); }

    void watch() {
        auto started = focus::watchFocus([this](const FocusedWindow& window) {
            std::lock_guard lock(mutex);
            seen.push_back(window);
            changes.send(messaging::InterpreterRequest{.Type = messaging::InterpreterRequestType_FocusChange,
                                                       .Focus = window});
        });
        ASSERT_TRUE(started) << started.error().message();
        watcher = std::move(*started);
    }

    // Hands the watcher's reports to the interpreter until the condition holds; the test's own
    // windows answer meanwhile.
    bool eventuallyInterpreted(const std::function<bool()>& condition) {
        return support::eventually(
            [&] {
                while (auto request = changes.tryReceive()) interpreter->handleRequest(*request);
                return condition();
            },
            std::chrono::seconds(15), [] { support::pumpWindowMessages(20ms); });
    }

    bool active(const std::string& name) { return std::ranges::count(interpreter->activeModeNames(), name) > 0; }

    // What the watcher reported, for a failure's message.
    std::string reports() {
        std::lock_guard lock(mutex);
        std::string text = "reported:";
        for (const FocusedWindow& window : seen) text += " [" + window.Program + "|" + window.WindowClass + "|" + window.Title + "]";
        return text + " foreground now: " + std::to_string(reinterpret_cast<std::uintptr_t>(GetForegroundWindow()));
    }

    std::unique_ptr<focus::FocusWatcher> watcher;
    messaging::Channel<messaging::InterpreterRequest> changes{100};
    std::mutex mutex;
    std::vector<FocusedWindow> seen;
};

// Wine 8 reports no title change of a window (real Windows does, as a name-change event).
bool runningUnderWine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

TEST_F(FocusOnWindows, AnApplicationModeFollowsTheForegroundWindow) {
    TestWindow editorWindow(L"VoxmereTestEditor", L"notes.txt");
    TestWindow otherWindow(L"VoxmereTestTerminal", L"shell");
    ASSERT_TRUE(editorWindow.created() && otherWindow.created());
    support::pumpWindowMessages(50ms);
    watch();
    // A thread learns of hooks installed since its last visit to its message queue; until then
    // its focus changes notify no one (Wine).
    support::pumpWindowMessages(50ms);

    editorWindow.activate();
    ASSERT_TRUE(eventuallyInterpreted([&] { return active("editor"); }))
        << reports() << " editor " << std::uintptr_t(editorWindow.handle());
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(seen.back().WindowClass, "VoxmereTestEditor");
        EXPECT_EQ(seen.back().Title, "notes.txt");
        EXPECT_EQ(seen.back().Program, "focus_watcher_windows_test.exe");
    }
    drain();
    interpreter->handleText("save");
    EXPECT_EQ(device.take(), (std::vector<std::string>{"down ctrl", "tap s", "up ctrl"}));

    otherWindow.activate();
    ASSERT_TRUE(eventuallyInterpreted([&] { return !active("editor"); })) << reports();
    drain();
    interpreter->handleText("save");
    EXPECT_EQ(device.take(), (std::vector<std::string>{"type save"}));

    // A title pattern is matched against the window that comes to the front.
    otherWindow.retitle(L"Inbox - mail");
    editorWindow.activate();
    ASSERT_TRUE(eventuallyInterpreted([&] { return active("editor"); })) << reports();
    EXPECT_FALSE(active("mail"));
    otherWindow.activate();
    ASSERT_TRUE(eventuallyInterpreted([&] { return active("mail") && !active("editor"); })) << reports();
}

TEST_F(FocusOnWindows, ATitleChangeOfTheWindowInFrontIsFollowed) {
    if (runningUnderWine()) GTEST_SKIP() << "Wine reports no title changes";
    TestWindow mailWindow(L"VoxmereTestMail", L"drafts");
    ASSERT_TRUE(mailWindow.created());
    support::pumpWindowMessages(50ms);
    watch();
    support::pumpWindowMessages(50ms);
    mailWindow.activate();
    ASSERT_TRUE(eventuallyInterpreted([&] {
        std::lock_guard lock(mutex);
        return !seen.empty() && seen.back().WindowClass == "VoxmereTestMail";
    })) << reports();
    EXPECT_FALSE(active("mail"));

    mailWindow.retitle(L"Inbox - mail");
    ASSERT_TRUE(eventuallyInterpreted([&] { return active("mail"); })) << reports();
}

}  // namespace
}  // namespace voxmere::testing
