// The X11 window layer on a real (virtual) display, driven through the UI service the way the
// program drives it. Run under tests/support/with-xvfb; keeps screenshots in the artifacts folder.

// GoogleTest first: Xlib defines macros (None, Bool) that clash with its names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ui/linux/gtk_window_layer.h"

#include <gtk/gtk.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include <fmt/format.h>

#include "input/input.h"
#include "support/gtk_screen_position.h"
#include "interpreter/screenshot/capture.h"
#include "interpreter/screenshot/screenshot.h"
#include "messaging/bus.h"
#include "platform/x11_monitor.h"
#include "support/button_images.h"
#include "support/eventually.h"
#include "support/screen_pixels.h"
#include "support/x11_client.h"
#include "ui/pointer.h"
#include "ui/service.h"

namespace voxmere::ui {
namespace {

using namespace std::chrono_literals;
using messaging::UiRequest;
using ::testing::HasSubstr;

using support::eventually;
using support::pixel;
using support::Rgb;
using support::XClient;

const std::filesystem::path artifacts = VOXMERE_TEST_ARTIFACTS;

screenshot::Image capture(const std::string& name) { return support::capture(artifacts, name); }

const Rgb toolbarGrey{30, 30, 30};
const Rgb paneGrey{230, 230, 230};
const Rgb labelYellow{255, 255, 128};

using support::screenPosition;

class WindowLayerOnX11 : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        directory = std::filesystem::temp_directory_path() / ("voxmere-x11-" + std::to_string(getpid()));
        ASSERT_TRUE(support::writeButtonImages(directory));
        std::filesystem::current_path(directory);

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
            storedThreshold = std::stoll(text);
            return "Threshold updated.";
        };
        settings.setGap = [](const std::string& text) -> Result<std::string> {
            const bool changed = std::stoll(text) != storedGap.exchange(std::stoll(text));
            return changed ? "Gap updated." : "Gap unchanged.";
        };
        // The check box is the contract suite's; here it only needs to save.
        settings.setStartAtLogin = [](bool) -> Result<std::string> { return std::string(); };
        settings.applyStartAtLogin = [](bool) -> MaybeError { return std::nullopt; };
        service = new Service(*bus, *pointer, settings);
        layer = new GtkWindowLayer(*service);
        service->setWindowLayer(layer);

        std::promise<bool> initialized;
        std::future<bool> ready = initialized.get_future();
        windowThread = std::thread([&initialized] {
            service->runWindowThread([&initialized](bool ok) { initialized.set_value(ok); });
        });
        ASSERT_TRUE(ready.get());
        listener = std::thread([] { service->runListener(true); });
    }

    static void TearDownTestSuite() {
        bus->UiQuitChannel.send(true);
        listener.join();
        windowThread.join();
        // After the loop has ended, work handed over is released at once (ASan checks for leaks).
        layer->appendHistory(std::string(1000, 'x'));
        layer->openScreenGuideWindow({{"1", 0, 0}, {"2", 5, 5}});
        layer->openSetup(1, 2, true, "late");
        delete layer;
        delete service;
        delete pointer;
        delete bus;
        std::filesystem::current_path("/");
        std::filesystem::remove_all(directory);
    }

    // Runs on the window thread and waits for the result.
    template <class F>
    static auto onWindowThread(F f) {
        std::promise<decltype(f())> result;
        auto future = result.get_future();
        layer->runOnWindowThread([&] { result.set_value(f()); });
        return future.get();
    }

    // A widget of the layer by its name, searched through every window of the process (on the
    // window thread); null when there is none.
    static GtkWidget* widgetNamed(const char* name) {
        GList* windows = gtk_window_list_toplevels();
        GtkWidget* found = nullptr;
        for (GList* w = windows; w && !found; w = w->next) found = findNamed(GTK_WIDGET(w->data), name);
        g_list_free(windows);
        return found;
    }

    static GtkWidget* findNamed(GtkWidget* widget, const char* name) {
        if (g_strcmp0(gtk_widget_get_name(widget), name) == 0) return widget;
        if (!GTK_IS_CONTAINER(widget)) return nullptr;
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        GtkWidget* found = nullptr;
        for (GList* c = children; c && !found; c = c->next) found = findNamed(GTK_WIDGET(c->data), name);
        g_list_free(children);
        return found;
    }

    // Clicks into the named field, selects its text and types over it, as a user would; true once
    // the field shows the text.
    static bool typeInto(input::Device& device, const char* name, const std::string& text) {
        const bool focused = eventually([&] {
            const auto edit = onWindowThread([name] { return screenPosition(widgetNamed(name)); });
            device.moveTo({edit.first + 20, edit.second + 10});
            device.click(input::Button::Left, false);
            return onWindowThread([name] { return static_cast<bool>(gtk_widget_has_focus(widgetNamed(name))); });
        });
        if (!focused) return false;
        device.keyToggle("ctrl", true);
        device.keyTap("a");
        device.keyToggle("ctrl", false);
        device.typeText(text);
        return eventually([&] {
            return onWindowThread([name] { return std::string(gtk_entry_get_text(GTK_ENTRY(widgetNamed(name)))); }) == text;
        });
    }

    static std::string paneText(GtkWidget* view) {
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
        GtkTextIter start;
        GtkTextIter end;
        gtk_text_buffer_get_bounds(buffer, &start, &end);
        gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
        std::string copy = text;
        g_free(text);
        return copy;
    }

    static inline std::filesystem::path directory;
    static inline messaging::Bus* bus = nullptr;
    static inline PointerControl* pointer = nullptr;
    static inline Service* service = nullptr;
    static inline GtkWindowLayer* layer = nullptr;
    static inline std::thread windowThread;
    static inline std::thread listener;
    static inline std::atomic<std::int64_t> storedThreshold{500};
    static inline std::atomic<std::int64_t> storedGap{1000};
};

TEST_F(WindowLayerOnX11, ToolbarIsADockThatShrinksTheWorkArea) {
    XClient x;
    Window toolbar = 0;
    ASSERT_TRUE(eventually([&] {
        toolbar = x.findWindow("Voxmere Voice");
        return toolbar != 0;
    }));
    const Atom dock = XInternAtom(x.display, "_NET_WM_WINDOW_TYPE_DOCK", False);
    EXPECT_EQ(x.cardinals(toolbar, "_NET_WM_WINDOW_TYPE"), std::vector<long>{static_cast<long>(dock)});
    std::vector<long> desktop;
    ASSERT_TRUE(eventually([&] {
        desktop = x.cardinals(toolbar, "_NET_WM_DESKTOP");
        return desktop.size() == 1;
    }));
    EXPECT_EQ(static_cast<unsigned long>(desktop[0]) & 0xFFFFFFFFul, 0xFFFFFFFFul);  // every desktop
    const std::vector<long> strut = x.cardinals(toolbar, "_NET_WM_STRUT_PARTIAL");
    ASSERT_EQ(strut.size(), 12u);
    EXPECT_EQ(strut[2], 48);
    // The window manager recomputes the work area in its own time, which a busy machine (a
    // sanitizer suite beside it) has been seen to stretch past fifteen seconds.
    ASSERT_TRUE(eventually(
        [&] {
            const std::vector<long> area = x.cardinals(DefaultRootWindow(x.display), "_NET_WORKAREA");
            return area.size() >= 4 && area[1] == 48 && area[3] == 1080 - 48;
        },
        60s));
}

// The user's window keeps the keyboard: the toolbar asks for no input focus, and a click on it
// leaves the active window as it was.
TEST_F(WindowLayerOnX11, ToolbarNeverTakesTheKeyboardFocus) {
    XClient x;
    Window toolbar = 0;
    ASSERT_TRUE(eventually([&] {
        toolbar = x.findViewable("Voxmere Voice");
        return toolbar != 0;
    }));
    XWMHints* hints = XGetWMHints(x.display, toolbar);
    ASSERT_NE(hints, nullptr);
    EXPECT_TRUE(hints->flags & InputHint);
    EXPECT_FALSE(hints->input);
    XFree(hints);

    // Another program's window, managed and active.
    const Window root = DefaultRootWindow(x.display);
    const Window editor = XCreateSimpleWindow(x.display, root, 300, 300, 400, 300, 0, 0,
                                              WhitePixel(x.display, DefaultScreen(x.display)));
    XStoreName(x.display, editor, "Focus keeper");
    XMapRaised(x.display, editor);
    XSync(x.display, False);
    const Atom activeWindow = XInternAtom(x.display, "_NET_ACTIVE_WINDOW", False);
    const auto active = [&] {
        const std::vector<long> value = x.cardinals(root, "_NET_ACTIVE_WINDOW", 1);
        return value.empty() ? Window{0} : static_cast<Window>(value[0]);
    };
    ASSERT_TRUE(eventually([&] {
        XEvent request{};
        request.xclient.type = ClientMessage;
        request.xclient.window = editor;
        request.xclient.message_type = activeWindow;
        request.xclient.format = 32;
        request.xclient.data.l[0] = 2;  // from a pager: the window manager obeys at once
        XSendEvent(x.display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
        XSync(x.display, False);
        return active() == editor;
    }));
    // A click on the history pane, then time for the window manager to act on it.
    XTestFakeMotionEvent(x.display, -1, 1200, 24, 0);
    XTestFakeButtonEvent(x.display, 1, True, 0);
    XTestFakeButtonEvent(x.display, 1, False, 0);
    XSync(x.display, False);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(active(), editor);
    XTestFakeMotionEvent(x.display, -1, 960, 700, 0);
    XDestroyWindow(x.display, editor);
    XSync(x.display, False);
}

TEST_F(WindowLayerOnX11, ToolbarCarriesTheIcon) {
    XClient x;
    Window toolbar = 0;
    ASSERT_TRUE(eventually([&] {
        toolbar = x.findWindow("Voxmere Voice");
        return toolbar != 0;
    }));
    // _NET_WM_ICON: width, height, then ARGB pixels row by row (one or more sizes).
    std::vector<long> icon;
    ASSERT_TRUE(eventually([&] {
        icon = x.cardinals(toolbar, "_NET_WM_ICON", 1 << 20);
        return icon.size() > 2;
    }));
    const long width = icon[0];
    const long height = icon[1];
    ASSERT_GE(width, 16);
    ASSERT_EQ(width, height);
    ASSERT_GE(static_cast<long>(icon.size()), 2 + width * height);
    const auto argb = [&](long px, long py) { return static_cast<unsigned long>(icon[2 + py * width + px]) & 0xFFFFFFFFul; };
    EXPECT_EQ(argb(0, 0) >> 24, 0u);                  // the rounded corner is transparent
    EXPECT_EQ(argb(width / 2, height / 2), 0xFF4285F4ul);  // the blue microphone in the middle
    EXPECT_EQ(argb(width / 2, height / 20), 0xFF1E1E1Eul);  // on its dark square
}

TEST_F(WindowLayerOnX11, LevelMeterTellsWhatAClickDoes) {
    EXPECT_EQ(onWindowThread([] {
                  gchar* text = gtk_widget_get_tooltip_text(widgetNamed("microphoneLevel"));
                  std::string copy = text ? text : "";
                  g_free(text);
                  return copy;
              }),
              "Microphone level \u2014 click to open the setup window");
    // Resting on the meter shows the hint below it.
    XClient x;
    XTestFakeMotionEvent(x.display, -1, 960, 700, 0);
    XSync(x.display, False);
    std::this_thread::sleep_for(300ms);
    const screenshot::Image before = capture("toolbar-no-tooltip");
    XTestFakeMotionEvent(x.display, -1, 55, 30, 0);
    XTestFakeMotionEvent(x.display, -1, 56, 30, 0);
    XSync(x.display, False);
    const auto changedBelowToolbar = [&](const screenshot::Image& image) {
        for (int y = 50; y < 160; ++y) {
            for (int px = 30; px < 600; ++px) {
                if (pixel(image, px, y) != pixel(before, px, y)) return true;
            }
        }
        return false;
    };
    screenshot::Image image;
    EXPECT_TRUE(eventually([&] {
        image = capture("toolbar-tooltip");
        return changedBelowToolbar(image);
    }));
    XTestFakeMotionEvent(x.display, -1, 960, 700, 0);
    XSync(x.display, False);
}

// How a toolbar pane shows its text: its vertical scroll bar, and where its top line starts.
struct PaneView {
    bool scrollBarShown = false;
    int scrollBarWidth = 0;
    int visibleTop = 0;    // buffer y at the top of the visible text
    int topLineStart = 0;  // buffer y where the line shown at the top starts
    int visibleBottom = 0;
    int lastLineEnd = 0;
};

PaneView paneView(GtkWidget* view, GtkWidget* scroll) {
    PaneView p;
    GtkWidget* bar = gtk_scrolled_window_get_vscrollbar(GTK_SCROLLED_WINDOW(scroll));
    // An overlay scroll bar is hidden until the pointer comes near: not a scroll bar shown.
    p.scrollBarShown = gtk_widget_get_mapped(bar) && !gtk_scrolled_window_get_overlay_scrolling(GTK_SCROLLED_WINDOW(scroll));
    p.scrollBarWidth = gtk_widget_get_allocated_width(bar);
    GdkRectangle visible;
    gtk_text_view_get_visible_rect(GTK_TEXT_VIEW(view), &visible);
    p.visibleTop = visible.y;
    p.visibleBottom = visible.y + visible.height;
    GtkTextIter top;
    gtk_text_view_get_line_at_y(GTK_TEXT_VIEW(view), &top, visible.y, &p.topLineStart);
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), &end);
    int endY = 0;
    int endHeight = 0;
    gtk_text_view_get_line_yrange(GTK_TEXT_VIEW(view), &end, &endY, &endHeight);
    p.lastLineEnd = endY + endHeight;
    return p;
}

TEST_F(WindowLayerOnX11, HistoryShowsWholeLinesAndAScrollBar) {
    // A pane with the focus keeps its place for a user who is selecting: take the focus away.
    onWindowThread([] {
        gtk_window_set_focus(GTK_WINDOW(widgetNamed("voxmereToolbar")), nullptr);
        return 0;
    });
    for (int i = 1; i <= 6; ++i) {
        bus->UiChannel.send(UiRequest{.Type = messaging::UiRequestType_UtteranceInfo,
                                            .Text = fmt::format("\n{}. Mimic: \"line {}\" -> ", 100 + i, i)});
        bus->UiChannel.send(UiRequest{.Type = messaging::UiRequestType_UtteranceComplete, .Text = "Line"});
    }
    ASSERT_TRUE(eventually(
        [] { return onWindowThread([] { return paneText(widgetNamed("historyEdit")); }).ends_with("106. Mimic: \"line 6\" -> Line"); }));
    PaneView history;
    ASSERT_TRUE(eventually([&] {
        history = onWindowThread([] { return paneView(widgetNamed("historyEdit"), gtk_widget_get_parent(widgetNamed("historyEdit"))); });
        return history.lastLineEnd <= history.visibleBottom && history.visibleTop > 0;
    })) << "the newest line is not in view: top " << history.visibleTop << ", bottom " << history.visibleBottom
        << ", last line ends at " << history.lastLineEnd;
    // The newest line is whole at the bottom, and the line at the top is not cut off.
    EXPECT_EQ(history.visibleTop, history.topLineStart);
    EXPECT_TRUE(history.scrollBarShown);
    EXPECT_GT(history.scrollBarWidth, 0);
    const PaneView modes = onWindowThread([] { return paneView(widgetNamed("modeEdit"), gtk_widget_get_parent(widgetNamed("modeEdit"))); });
    EXPECT_TRUE(modes.scrollBarShown);
    std::this_thread::sleep_for(200ms);
    const screenshot::Image image = capture("toolbar-history");
    // The scroll bar sits at the right edge of the history pane (960..1894), not pane grey.
    EXPECT_NE(pixel(image, 1894 - history.scrollBarWidth / 2, 24), paneGrey);
}

// Beyond the contract: Tab reaches the Save button, which Enter presses; the window is centred
// below the toolbar at the geometry's height; closing it keeps the window for the next open.
TEST_F(WindowLayerOnX11, SetupWindowSavesFromItsButtonAndKeepsItsPlace) {
    bus->UiChannel.send(UiRequest{.Type = messaging::UiRequestType_OpenSetup});
    ASSERT_TRUE(eventually([] { return onWindowThread([] { return gtk_widget_get_mapped(widgetNamed("voxmereSetup")); }); }));
    auto made = input::makeDevice();
    ASSERT_TRUE(made) << made.error().message();
    auto& device = *made;
    ASSERT_TRUE(typeInto(*device, "thresholdEdit", "650"));
    device->keyTap("tab");
    ASSERT_TRUE(eventually([] { return onWindowThread([] { return static_cast<bool>(gtk_widget_has_focus(widgetNamed("gapEdit"))); }); }));
    device->typeText("1400");
    ASSERT_TRUE(eventually([] {
        return onWindowThread([] { return std::string(gtk_entry_get_text(GTK_ENTRY(widgetNamed("gapEdit")))); }) == "1400";
    }));
    device->keyTap("tab");
    ASSERT_TRUE(eventually([] { return onWindowThread([] { return static_cast<bool>(gtk_widget_has_focus(widgetNamed("setupSave"))); }); }));
    device->keyTap("enter");
    ASSERT_TRUE(eventually([] { return storedGap.load() == 1400; }));
    EXPECT_EQ(storedThreshold.load(), 650);
    EXPECT_EQ(onWindowThread([] { return std::string(gtk_label_get_text(GTK_LABEL(widgetNamed("setupStatus")))); }),
              "Threshold updated. Gap updated.");
    EXPECT_EQ(bus->MicrophoneChannel.receive().Type, messaging::MicrophoneRequestType_DynamicSettingsUpdate);
    // The window is centred below the toolbar: its client area starts at x 288.
    ASSERT_TRUE(eventually([] { return pixel(capture("setup"), 960, 400) == (Rgb{240, 240, 240}); }));
    // Its height is the geometry's, the status bar inside it.
    EXPECT_EQ(onWindowThread([] { return gtk_widget_get_allocated_height(widgetNamed("voxmereSetup")); }),
              onWindowThread([] { return layer->view().setup.window.h; }));
    // Its close command only hides it.
    onWindowThread([] {
        gtk_window_close(GTK_WINDOW(widgetNamed("voxmereSetup")));
        return 0;
    });
    ASSERT_TRUE(eventually([] { return !onWindowThread([] { return gtk_widget_get_visible(widgetNamed("voxmereSetup")); }); }));
    EXPECT_NE(onWindowThread([] { return widgetNamed("voxmereSetup"); }), nullptr);
}

// The same keys as on Windows: Enter in a field saves, Escape closes.
TEST_F(WindowLayerOnX11, SetupWindowSavesOnEnterAndClosesOnEscape) {
    bus->UiChannel.send(UiRequest{.Type = messaging::UiRequestType_OpenSetup});
    ASSERT_TRUE(eventually([] { return onWindowThread([] { return gtk_widget_get_mapped(widgetNamed("voxmereSetup")); }); }));
    auto made = input::makeDevice();
    ASSERT_TRUE(made) << made.error().message();
    auto& device = *made;
    ASSERT_TRUE(typeInto(*device, "gapEdit", "1700"));
    device->keyTap("enter");
    ASSERT_TRUE(eventually([] { return storedGap.load() == 1700; }));
    EXPECT_EQ(onWindowThread([] { return std::string(gtk_label_get_text(GTK_LABEL(widgetNamed("setupStatus")))); }),
              "Threshold updated. Gap updated.");
    device->keyTap("escape");
    ASSERT_TRUE(eventually([] { return !onWindowThread([] { return gtk_widget_get_visible(widgetNamed("voxmereSetup")); }); }));
    while (bus->MicrophoneChannel.tryReceive()) {}
}

class ClickTarget {
public:
    // A plain window of another client below the overlay, recording the clicks it receives.
    ClickTarget(XClient& x, int left, int top) : x_(x) {
        window_ = XCreateSimpleWindow(x.display, DefaultRootWindow(x.display), left, top, 400, 300, 0, 0,
                                      WhitePixel(x.display, DefaultScreen(x.display)));
        XSetWindowAttributes attributes;
        attributes.override_redirect = True;
        XChangeWindowAttributes(x.display, window_, CWOverrideRedirect, &attributes);
        XSelectInput(x.display, window_, ButtonPressMask | ExposureMask);
        XMapRaised(x.display, window_);
        XSync(x.display, False);
    }
    ~ClickTarget() {
        XDestroyWindow(x_.display, window_);
        XSync(x_.display, False);
    }
    bool clicked() {
        XEvent event;
        while (XPending(x_.display)) {
            XNextEvent(x_.display, &event);
            if (event.type == ButtonPress && event.xbutton.window == window_) return true;
        }
        return false;
    }

private:
    XClient& x_;
    Window window_;
};

void click(XClient& x, int px, int py) {
    XTestFakeMotionEvent(x.display, -1, px, py, 0);
    XTestFakeButtonEvent(x.display, 1, True, 0);
    XTestFakeButtonEvent(x.display, 1, False, 0);
    XSync(x.display, False);
}

TEST_F(WindowLayerOnX11, GridOverlayLetsClicksThrough) {
    XClient x;
    ClickTarget target(x, 500, 300);
    bus->UiChannel.send(UiRequest{.Type = messaging::UiRequestType_OpenGuideGrid});
    screenshot::Image image;
    ASSERT_TRUE(eventually([&] {
        image = capture("guide-grid");
        return pixel(image, 639, 700) == (Rgb{255, 255, 255});
    }));
    // Three pixels: white edges round a black middle; the label boxes light yellow.
    EXPECT_EQ(pixel(image, 640, 700), (Rgb{0, 0, 0}));
    EXPECT_EQ(pixel(image, 641, 700), (Rgb{255, 255, 255}));
    EXPECT_EQ(pixel(image, 700, 360), (Rgb{0, 0, 0}));
    EXPECT_EQ(pixel(image, 320 - 5 + 2, 180 - 5 + 2), (Rgb{255, 255, 128}));
    EXPECT_EQ(pointer->position(), std::make_pair(960, 540));
    // A click right on a grid line reaches the window below.
    click(x, 640, 400);
    EXPECT_TRUE(eventually([&] { return target.clicked(); }));

    bus->UiChannel.send(UiRequest{.Type = messaging::UiRequestType_SelectGuide, .GuideSelection = 3});
    ASSERT_TRUE(eventually([&] {
        image = capture("guide-grid-3");
        return pixel(image, 1492, 200) == (Rgb{255, 255, 255});
    }));
    EXPECT_EQ(pixel(image, 1493, 200), (Rgb{0, 0, 0}));
    EXPECT_EQ(pointer->position(), std::make_pair(1600, 180));
    EXPECT_NE(pixel(image, 639, 700), (Rgb{255, 255, 255}));

    // Narrowed again, to (1493, 120, 213, 120): a grid this small has lines only.
    bus->UiChannel.send(UiRequest{.Type = messaging::UiRequestType_SelectGuide, .GuideSelection = 5});
    ASSERT_TRUE(eventually([&] {
        image = capture("guide-grid-3-5");
        return pixel(image, 1563, 180) == (Rgb{255, 255, 255});  // the new line at x = 1564
    }));
    EXPECT_EQ(pointer->position(), std::make_pair(1599, 180));
    EXPECT_NE(pixel(image, 1493 + 35 - 5 + 2, 120 + 20 - 5 + 2), labelYellow);
}

TEST_F(WindowLayerOnX11, RulerAndScreenGuidesThenClose) {
    pointer->moveTo(550, 420);
    bus->UiChannel.send(UiRequest{.Type = messaging::UiRequestType_OpenGuidePixels});
    screenshot::Image image;
    ASSERT_TRUE(eventually([&] {
        image = capture("guide-pixels");
        return pixel(image, 550, 700) == (Rgb{0, 255, 0});
    }));
    EXPECT_EQ(pixel(image, 300, 700), (Rgb{0, 0, 0}));  // the ruler line at x = 300
    EXPECT_EQ(pixel(image, 299, 700), (Rgb{255, 255, 255}));
    EXPECT_EQ(pixel(image, 1010, 420), (Rgb{0, 255, 0}));  // the crosshair
    EXPECT_EQ(pixel(image, 302 + 4, 540 + 4), (Rgb{255, 255, 128}));  // a label box
    // The last line's label, at x = 1900, is whole: left of its line, not cut off at the edge.
    EXPECT_EQ(pixel(image, 1896, 544), labelYellow);
    EXPECT_NE(pixel(image, 1910, 544), labelYellow);

    // 350 chooses x; the next ruler is horizontal through the pointer.
    bus->UiChannel.send(UiRequest{.Type = messaging::UiRequestType_SelectGuide, .GuideSelection = 350});
    ASSERT_TRUE(eventually([&] {
        image = capture("guide-pixels-horizontal");
        return pixel(image, 350, 650) == (Rgb{0, 255, 0});
    }));
    EXPECT_EQ(pointer->position(), std::make_pair(350, 420));
    EXPECT_EQ(pixel(image, 700, 600), (Rgb{0, 0, 0}));  // the ruler line at y = 600

    bus->UiChannel.send(UiRequest{.Type = messaging::UiRequestType_OpenGuideScreen,
                                        .ScreenLabels = {{100, 200}, {1200, 700}}});
    ASSERT_TRUE(eventually([&] {
        image = capture("guide-screen");
        return pixel(image, 1196, 704) == labelYellow;
    }));
    // Each label sits just left of the point it numbers and leaves the point itself uncovered.
    EXPECT_EQ(pixel(image, 96, 204), labelYellow);
    EXPECT_NE(pixel(image, 102, 202), labelYellow);
    EXPECT_NE(pixel(image, 1202, 702), labelYellow);
    EXPECT_NE(pixel(image, 300, 699), (Rgb{255, 255, 255}));  // the ruler is gone

    auto reply = messaging::makeCloseGuideReply();
    bus->UiChannel.send(UiRequest{.Type = messaging::UiRequestType_CloseGuide, .CloseGuideChannel = reply});
    EXPECT_EQ(reply->receiveFor(3s), std::optional<bool>(true));
    EXPECT_FALSE(onWindowThread([] { return gtk_widget_get_visible(widgetNamed("voxmereGuide")); }));
    image = capture("guide-closed");
    EXPECT_NE(pixel(image, 96, 204), labelYellow);
}

TEST_F(WindowLayerOnX11, ScreenGuideLabelsLeaveTheTextTheyNumberReadable) {
    // The setup window's text is a busy area: the screen analysis finds its words.
    bus->UiChannel.send(UiRequest{.Type = messaging::UiRequestType_OpenSetup});
    ASSERT_TRUE(eventually([] { return onWindowThread([] { return gtk_widget_get_mapped(widgetNamed("voxmereSetup")); }); }));
    std::this_thread::sleep_for(300ms);
    screenshot::Screenshot analyzer(screenshot::capturePrimaryMonitor);
    const auto analysed = analyzer.Analyze();
    ASSERT_TRUE(analysed);
    const std::vector<messaging::UiScreenLabel> features(analysed->begin(), analysed->end());
    ASSERT_GT(features.size(), 50u);
    const screenshot::Image before = capture("guide-screen-busy-before");
    bus->UiChannel.send(UiRequest{.Type = messaging::UiRequestType_OpenGuideScreen, .ScreenLabels = features});
    ASSERT_TRUE(eventually([] {
        return onWindowThread([] { return gtk_widget_get_mapped(widgetNamed("voxmereGuide")) && !layer->view().guideLabels.empty(); });
    }));
    std::this_thread::sleep_for(300ms);
    const screenshot::Image image = capture("guide-screen-busy");
    // Numbered in order, each number once; the features' own pixels stay as they were.
    const std::vector<GuideLabel> shown = onWindowThread([] { return layer->view().guideLabels; });
    EXPECT_GT(shown.size(), features.size() / 2);
    std::size_t covered = 0;
    for (const messaging::UiScreenLabel& f : features) {
        if (pixel(image, static_cast<int>(f.X), static_cast<int>(f.Y)) != pixel(before, static_cast<int>(f.X), static_cast<int>(f.Y))) {
            ++covered;
        }
    }
    EXPECT_LT(covered, features.size() / 10) << covered << " of " << features.size() << " features covered";
    int previous = 0;
    for (const GuideLabel& l : shown) {
        const int number = std::stoi(l.text);
        EXPECT_GT(number, previous);
        previous = number;
    }

    auto reply = messaging::makeCloseGuideReply();
    bus->UiChannel.send(UiRequest{.Type = messaging::UiRequestType_CloseGuide, .CloseGuideChannel = reply});
    EXPECT_EQ(reply->receiveFor(3s), std::optional<bool>(true));
    onWindowThread([] {
        gtk_widget_hide(widgetNamed("voxmereSetup"));
        return 0;
    });
}

TEST_F(WindowLayerOnX11, GuideStaysAboveWindowsRaisedLater) {
    XClient x;
    bus->UiChannel.send(UiRequest{.Type = messaging::UiRequestType_OpenGuideGrid});
    ASSERT_TRUE(eventually([] { return pixel(capture("guide-grid-again"), 639, 700) == (Rgb{255, 255, 255}); }));
    // Another client raises a window over part of the grid; the grid line must show on it.
    ClickTarget target(x, 500, 300);
    screenshot::Image image;
    EXPECT_TRUE(eventually([&] {
        image = capture("guide-over-window");
        return pixel(image, 640, 400) == (Rgb{0, 0, 0});
    }));
    EXPECT_EQ(pixel(image, 639, 400), (Rgb{255, 255, 255}));
    EXPECT_EQ(pixel(image, 700, 400), (Rgb{255, 255, 255}));  // the window itself, beside the line

    auto reply = messaging::makeCloseGuideReply();
    bus->UiChannel.send(UiRequest{.Type = messaging::UiRequestType_CloseGuide, .CloseGuideChannel = reply});
    EXPECT_EQ(reply->receiveFor(3s), std::optional<bool>(true));
}

// A monitor left of the primary one moves the primary monitor's origin: the windows, their
// reserved strip, the screen capture and the pointer all follow it, and come back when it goes.
TEST_F(WindowLayerOnX11, WindowsCaptureAndPointerFollowAnOffsetPrimaryMonitor) {
    XClient x;
    Window toolbar = 0;
    ASSERT_TRUE(eventually([&] {
        toolbar = x.findWindow("Voxmere Voice");
        return toolbar != 0;
    }));
    const Window root = DefaultRootWindow(x.display);
    const auto origin = [&](Window window) {
        int left = -1;
        int top = -1;
        Window child = 0;
        XTranslateCoordinates(x.display, window, root, 0, 0, &left, &top, &child);
        return std::pair{left, top};
    };
    const auto setMonitor = [&](const char* name, int left, int top, int width, int height, bool primary) {
        XRRMonitorInfo* monitor = XRRAllocateMonitor(x.display, 0);
        monitor->name = XInternAtom(x.display, name, False);
        monitor->x = left;
        monitor->y = top;
        monitor->width = width;
        monitor->height = height;
        monitor->mwidth = width / 4;
        monitor->mheight = height / 4;
        monitor->primary = primary;
        XRRSetMonitor(x.display, root, monitor);
        XRRFreeMonitors(monitor);
        XSync(x.display, False);
    };
    // A new monitor arrangement reaches clients with the screen's change notice, which the
    // server sends when something about the screen changes: here its size in millimetres, there
    // and back.
    const auto announce = [&] {
        const int widthMm = DisplayWidthMM(x.display, 0);
        const int heightMm = DisplayHeightMM(x.display, 0);
        XRRSetScreenSize(x.display, root, 1920, 1080, widthMm + 1, heightMm);
        XRRSetScreenSize(x.display, root, 1920, 1080, widthMm, heightMm);
        XSync(x.display, False);
    };
    setMonitor("VOXMERE-LEFT", 0, 0, 640, 1080, false);
    setMonitor("VOXMERE-RIGHT", 640, 100, 1280, 980, true);
    announce();
    EXPECT_EQ(platform::primaryMonitor(x.display), (platform::MonitorRectangle{640, 100, 1280, 980}));

    EXPECT_TRUE(eventually([&] { return origin(toolbar) == std::pair{640, 100}; }))
        << origin(toolbar).first << "," << origin(toolbar).second;
    // The strip reserved runs from the screen's top to the toolbar's bottom, across this monitor only.
    EXPECT_TRUE(eventually([&] {
        return x.cardinals(toolbar, "_NET_WM_STRUT_PARTIAL") == std::vector<long>{0, 0, 148, 0, 0, 0, 0, 0, 640, 1919, 0, 0};
    }));
    // The setup window is centred below the toolbar on this monitor: 0.7 of 1280 wide.
    const SetupWindowGeometry setup = onWindowThread([] { return layer->view().setup; });
    EXPECT_EQ(setup.window.x, 640 + 640 - 448);
    EXPECT_EQ(setup.window.y, 148);
    // The guide overlay covers this monitor.
    bus->UiChannel.send(UiRequest{.Type = messaging::UiRequestType_MicrophoneOn});
    bus->UiChannel.send(UiRequest{.Type = messaging::UiRequestType_OpenGuideGrid});
    Window guide = 0;
    ASSERT_TRUE(eventually([&] {
        guide = x.findWindow("Voxmere Voice Guide");
        return guide != 0 && origin(guide) == std::pair{640, 100};
    }));
    // Only this monitor is captured, the toolbar at its top left.
    screenshot::Image image;
    ASSERT_TRUE(eventually([&] {
        image = capture("offset-monitor");
        return image.width == 1280 && image.height == 980 && pixel(image, 46, 20) == toolbarGrey &&
               pixel(image, 20, 20) == (Rgb{0, 200, 0});
    })) << image.width << "x" << image.height;
    auto reply = messaging::makeCloseGuideReply();
    bus->UiChannel.send(UiRequest{.Type = messaging::UiRequestType_CloseGuide, .CloseGuideChannel = reply});
    EXPECT_EQ(reply->receiveFor(3s), std::optional<bool>(true));
    // Pointer positions are the monitor's: the guides' pointer and the input device agree.
    const std::unique_ptr<PointerControl> guidePointer = makePointerControl();
    guidePointer->moveTo(10, 20);
    EXPECT_TRUE(eventually([&] { return x.pointer() == std::pair{650, 120}; }));
    EXPECT_EQ(guidePointer->position(), (std::pair{10, 20}));
    auto device = input::makeDevice();
    ASSERT_TRUE(device);
    (*device)->moveTo({30, 40});
    EXPECT_TRUE(eventually([&] { return x.pointer() == std::pair{670, 140}; }));
    EXPECT_EQ((*device)->pointerPosition(), (input::Point{30, 40}));
    EXPECT_EQ((*device)->screenSize(), (input::Point{1280, 980}));

    XRRDeleteMonitor(x.display, root, XInternAtom(x.display, "VOXMERE-LEFT", False));
    XRRDeleteMonitor(x.display, root, XInternAtom(x.display, "VOXMERE-RIGHT", False));
    announce();
    EXPECT_TRUE(eventually([&] { return origin(toolbar) == std::pair{0, 0}; }));
    EXPECT_TRUE(eventually([&] { return x.cardinals(toolbar, "_NET_WM_STRUT_PARTIAL")[2] == 48; }));
    EXPECT_TRUE(eventually([] { return capture("offset-monitor-gone").width == 1920; }));
}

// Last: after a round trip of the text resolution GTK's text measures are not quite those of
// before (the panes' line fitting and the status bar's height differ by some pixels).
TEST_F(WindowLayerOnX11, ToolbarFollowsAChangeOfTheTextResolution) {
    XClient x;
    Window toolbar = 0;
    ASSERT_TRUE(eventually([&] {
        toolbar = x.findWindow("Voxmere Voice");
        return toolbar != 0;
    }));
    // gtk-xft-dpi is in 1024ths of a dot per inch; -1 is the default.
    const auto setDpi = [](int value) {
        onWindowThread([value] {
            g_object_set(gtk_settings_get_default(), "gtk-xft-dpi", value, nullptr);
            return 0;
        });
    };
    const int original = onWindowThread([] {
        gint value = -1;
        g_object_get(gtk_settings_get_default(), "gtk-xft-dpi", &value, nullptr);
        return value;
    });
    const auto reserved = [&](long height) {
        const std::vector<long> strut = x.cardinals(toolbar, "_NET_WM_STRUT_PARTIAL");
        return strut.size() == 12 && strut[2] == height &&
               onWindowThread([] { return gtk_widget_get_allocated_height(widgetNamed("voxmereToolbar")); }) == height;
    };
    // At 144 DPI the toolbar is 72 pixels high (48 × 1.5) and reserves that much.
    setDpi(144 * 1024);
    EXPECT_TRUE(eventually([&] { return reserved(72); }));
    EXPECT_EQ(onWindowThread([] { return layer->view().setup.controlPadding; }), 16);
    setDpi(original);
    EXPECT_TRUE(eventually([&] { return reserved(48); }));
}

}  // namespace
}  // namespace voxmere::ui
