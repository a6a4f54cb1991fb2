// The focus watcher on a private X display: two windows of different classes take the focus in
// turn, and an application mode follows them into the interpreter's active commands.

#include <algorithm>
#include <unistd.h>

#include <cstring>
#include <mutex>

#include <gtest/gtest.h>

#include "focus/focus_watcher.h"
#include "interpreter/fixture.h"
#include "support/eventually.h"

// Xlib's macros (None, Bool, Status) clash with names in the test framework: included last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace voxmere::testing {
namespace {

using messaging::FocusedWindow;

// A top-level window as another program would show it.
class TestWindow {
public:
    // The class, title and process id are set before the window is mapped, so a watcher finds them
    // in place as soon as the window can take the focus.
    TestWindow(Display* display, const char* windowClass, const char* title) : display_(display) {
        window_ = XCreateSimpleWindow(display, DefaultRootWindow(display), 100, 100, 300, 200, 0, 0, 0);
        XClassHint hint{const_cast<char*>("voxmere-test"), const_cast<char*>(windowClass)};
        XSetClassHint(display, window_, &hint);
        XStoreName(display, window_, title);
        // Xlib takes format-32 properties as an array of long, even where long has 64 bits, so the
        // id is held in a long and not in a pid_t.
        const long pid = getpid();
        XChangeProperty(display, window_, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
        XMapWindow(display, window_);
        // Xlib buffers requests on the client side; without the flush the window could stay unsent
        // while the test waits for its effects.
        XFlush(display);
    }
    ~TestWindow() {
        XDestroyWindow(display_, window_);
        XFlush(display_);
    }

    // Asks the window manager to give this window the focus, as a pager does.
    void activate() {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window_;
        event.xclient.message_type = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;  // from a pager: honoured at once
        event.xclient.data.l[1] = CurrentTime;
        // The message goes to the root window with the two substructure masks because that is
        // where a window manager listens. Without a running window manager that honours the
        // request, the focus does not move.
        XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
        XFlush(display_);
    }

    void retitle(const char* title) {
        // This sets _NET_WM_NAME, while the constructor's XStoreName set WM_NAME. The old name
        // stays in place, so the new title shows only to a reader that prefers _NET_WM_NAME.
        // Format 8 counts bytes, hence strlen without the terminating zero.
        XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_NAME", False),
                        XInternAtom(display_, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title), static_cast<int>(std::strlen(title)));
        XFlush(display_);
    }

private:
    Display* display_;
    Window window_;
};

class FocusOnX11 : public InterpreterFixture {
protected:
    void SetUp() override {
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr) << "no X display";
        // The pattern is lower case while the window's class is VoxmereTestEditor: the match must
        // ignore case.
        auto editor = withApplication(mode("editor", {command("save", {call("keyPress", {"ctrl", "s"})})}), {"voxmeretesteditor"});
        auto mail = withApplication(mode("mail", {command("reply", {call("keyPress", {"ctrl", "r"})})}), {"title:*inbox*"});
        data.Modes = {mode("global", {}), editor, mail};
        start();
    }
    void TearDown() override {
        // The callback uses mutex, seen and changes, which are declared after watcher and would
        // therefore be destroyed before it. Resetting the watcher here ends it while they still
        // exist.
        watcher.reset();
        // TearDown also runs when the assertion in SetUp failed, and then display is still null.
        // The test's windows are locals of its body, so they are destroyed before the connection
        // closes.
        if (display) XCloseDisplay(display);
    }

    void watch() {
        auto started = focus::watchFocus([this](const FocusedWindow& window) {
            // The lock guards seen, which the test body reads under the same mutex. The window is
            // recorded before it is sent, so once the interpreter has handled a request, its
            // window is already in seen.
            std::lock_guard lock(mutex);
            seen.push_back(window);
            changes.send(messaging::InterpreterRequest{.Type = messaging::InterpreterRequestType_FocusChange,
                                                       .Focus = window});
        });
        // A fatal assertion in a helper leaves only the helper: the test body goes on after a
        // failed start.
        ASSERT_TRUE(started) << started.error().message();
        watcher = std::move(*started);
    }

    // Hands the watcher's reports to the interpreter until the condition holds, as its task would.
    bool eventuallyInterpreted(const std::function<bool()>& condition) {
        // The callback only records and queues; the requests reach the interpreter here, on the
        // test's own thread. The queue is emptied before each look at the condition, so the
        // condition sees the newest focus.
        return support::eventually([&] {
            while (auto request = changes.tryReceive()) interpreter->handleRequest(*request);
            return condition();
        });
    }

    bool active(const std::string& name) { return std::ranges::count(interpreter->activeModeNames(), name) > 0; }

    Display* display = nullptr;
    std::unique_ptr<focus::FocusWatcher> watcher;
    messaging::Channel<messaging::InterpreterRequest> changes{100};
    std::mutex mutex;
    std::vector<FocusedWindow> seen;
};

TEST_F(FocusOnX11, AnApplicationModeFollowsTheFocusedWindow) {
    TestWindow editorWindow(display, "VoxmereTestEditor", "notes.txt");
    TestWindow otherWindow(display, "VoxmereTestTerminal", "shell");
    watch();

    editorWindow.activate();
    ASSERT_TRUE(eventuallyInterpreted([&] { return active("editor"); }));
    {
        // The editor mode comes on only through a handled focus report, so seen cannot be empty
        // here.
        std::lock_guard lock(mutex);
        const FocusedWindow& last = seen.back();
        EXPECT_EQ(last.WindowClass, "VoxmereTestEditor");
        EXPECT_EQ(last.Title, "notes.txt");
        EXPECT_EQ(last.Program, "focus_watcher_x11_test");  // from the window's process id
    }
    drain();
    interpreter->handleText("save");
    EXPECT_EQ(device.take(), (std::vector<std::string>{"down ctrl", "tap s", "up ctrl"}));

    otherWindow.activate();
    ASSERT_TRUE(eventuallyInterpreted([&] { return !active("editor"); }));
    EXPECT_FALSE(interpreter->isActivePhrase("save"));
    drain();
    // With the editor mode off no active command is called "save", so the same word that pressed
    // ctrl+s above is now typed as text.
    interpreter->handleText("save");
    EXPECT_EQ(device.take(), (std::vector<std::string>{"type save"}));

    // A new title of the focused window is a new focus for the title patterns.
    otherWindow.retitle("Inbox - mail");
    // "title:*inbox*" matches "Inbox - mail": the first star takes nothing, the second takes " -
    // mail", and case is ignored.
    ASSERT_TRUE(eventuallyInterpreted([&] { return active("mail"); }));
}

TEST_F(FocusOnX11, WatchingBeginsWithTheWindowThatHasTheFocus) {
    TestWindow editorWindow(display, "VoxmereTestEditor", "notes.txt");
    editorWindow.activate();
    // Watching must start after the focus has settled. Otherwise a later change event could turn
    // the mode on, and the test would pass without a report of the initial window.
    ASSERT_TRUE(support::eventually([&] {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // The length of 1 counts 32-bit units, so one window id is asked for. Xlib returns it as a
        // long, which is why the data can be read as a Window.
        XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_ACTIVE_WINDOW", False), 0, 1,
                           False, XA_WINDOW, &type, &format, &count, &after, &data);
        // The property can be absent, which leaves data null, or hold None while no window is
        // active; neither counts as focused.
        const bool focused = data && count == 1 && *reinterpret_cast<Window*>(data) != None;
        if (data) XFree(data);
        return focused;
    }));
    watch();
    ASSERT_TRUE(eventuallyInterpreted([&] { return active("editor"); }));
}

}  // namespace
}  // namespace voxmere::testing
