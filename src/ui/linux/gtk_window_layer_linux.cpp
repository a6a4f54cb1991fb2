#include "ui/linux/gtk_window_layer.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include <fmt/format.h>

#include "platform/x11_connection.h"
#include "platform/x11_monitor.h"
#include "ui/linux/gtk_guide_overlay.h"
#include "ui/linux/gtk_setup_window.h"
#include "ui/linux/gtk_toolbar.h"

namespace voxmere::ui {
namespace {

GtkWindowLayer* layerOf(gpointer data) { return static_cast<GtkWindowLayer*>(data); }

void onTextResolutionChanged(GObject*, GParamSpec*, gpointer data) { layerOf(data)->followDisplay(); }

// The toolkit tells of changes to the monitors it lists, which leave out monitors that are only
// part of an output: the server's own notice of a new arrangement (which the toolkit has asked
// for) is followed instead.
int gRandrEventBase = -1;

GdkFilterReturn onRootEvent(GdkXEvent* event, GdkEvent*, gpointer data) {
    if (static_cast<XEvent*>(event)->type == gRandrEventBase + RRScreenChangeNotify) layerOf(data)->followDisplay();
    return GDK_FILTER_CONTINUE;
}

void onMessageBoxResponse(GtkDialog* dialog, gint, gpointer) { gtk_widget_destroy(GTK_WIDGET(dialog)); }

// Xlib calls this for whichever connection finds the X server gone (the toolkit's own handler
// would exit at once); the connections survive the loss (platform/x11_connection.h), so the
// program shuts down in order, with the reason logged. Each connection meets the loss on the
// thread that uses it: the toolkit's on the window thread.
std::atomic<GtkWindowLayer*> gDisplayWatcher{nullptr};
std::atomic<Display*> gToolkitDisplay{nullptr};
std::atomic<bool> gDisplayLost{false};

// Carries the window thread out of the toolkit's calls to the end of its loop.
struct ToolkitDisplayLost {};

int onDisplayBroken(Display* display) {
    GtkWindowLayer* layer = gDisplayWatcher.load();
    if (!layer) return 0;
    if (!gDisplayLost.exchange(true)) {
        layer->logInfo("SYSTEM ERROR: lost the connection to the X server");
        layer->callbacks().goUserShutdown();
    }
    if (display == gToolkitDisplay.load() && layer->abandonDisplay()) {
        // Out through the toolkit's and Xlib's own calls (C code with unwind tables), which are
        // never entered again; Xlib will not get control back to call the exit handler.
        platform::abandonX11Connection(display);
        throw ToolkitDisplayLost{};
    }
    return 0;
}

}  // namespace

GtkWindowLayer::GtkWindowLayer(WindowCallbacks& callbacks)
    : WindowBridge(callbacks),
      toolbar_(std::make_unique<gtk::Toolbar>(*this)),
      setup_(std::make_unique<gtk::SetupWindow>(*this)),
      guide_(std::make_unique<gtk::GuideOverlay>(*this)) {
    attachViews(*toolbar_, *setup_, *guide_);
}

GtkWindowLayer::~GtkWindowLayer() {
    // Xlib's handler of a lost server outlives the layer (another connection of the process may
    // meet the loss later): it must find no layer then rather than one that is gone.
    GtkWindowLayer* self = this;
    gDisplayWatcher.compare_exchange_strong(self, nullptr);
}

GtkLayerView GtkWindowLayer::view() const {
    return {display_.setup, guide_->shownLabels()};
}

void GtkWindowLayer::getMonitorInfo() {
    logInfo("Start query for monitor info...");
    display_.dpi = 0;
    GdkDisplay* display = gdk_display_get_default();
    const int count = gdk_display_get_n_monitors(display);
    if (count == 0) logInfo("failed to get any monitor information");
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    if (!primary && count > 0) primary = gdk_display_get_monitor(display, 0);
    // The toolkit's text resolution (the Xft.dpi resource) is the user's chosen scaling.
    gint xftDpi = -1;
    g_object_get(gtk_settings_get_default(), "gtk-xft-dpi", &xftDpi, nullptr);
    for (int i = 0; i < count; ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        GdkRectangle full;
        GdkRectangle work;
        gdk_monitor_get_geometry(monitor, &full);
        gdk_monitor_get_workarea(monitor, &work);
        const char* model = gdk_monitor_get_model(monitor);
        logInfo(fmt::format("monitor={}, full-rect={{{},{},{},{}}}, work-rect={{{},{},{},{}}}", model ? model : "?",
                            full.x, full.y, full.x + full.width, full.y + full.height, work.x, work.y,
                            work.x + work.width, work.y + work.height));
        const int scale = gdk_monitor_get_scale_factor(monitor);
        const int dpi = xftDpi > 0 ? xftDpi / 1024 : 96 * scale;
        logInfo(fmt::format("monitor DPI-effective: {}, {}", dpi, dpi));
        if (monitor == primary) {
            display_.dpi = dpi;
        }
        const int widthMm = gdk_monitor_get_width_mm(monitor);
        const int heightMm = gdk_monitor_get_height_mm(monitor);
        if (widthMm > 0 && heightMm > 0) {
            logInfo(fmt::format("monitor DPI-raw: {}, {}", static_cast<int>(full.width * 25.4 / widthMm),
                                static_cast<int>(full.height * 25.4 / heightMm)));
        }
        logInfo(fmt::format("monitor BPP={}, resolution={{{},{}}}, frequency={}",
                            gdk_visual_get_depth(gdk_screen_get_system_visual(gdk_screen_get_default())), full.width,
                            full.height, gdk_monitor_get_refresh_rate(monitor) / 1000));
    }
    // Where the primary monitor lies, as the screen capture and the pointer see it (the
    // toolkit's list leaves out monitors that are only part of an output).
    const platform::MonitorRectangle primaryArea = platform::primaryMonitor(GDK_DISPLAY_XDISPLAY(display));
    display_.originX = primaryArea.x;
    display_.originY = primaryArea.y;
    display_.screenWidth = primaryArea.width;
    display_.screenHeight = primaryArea.height;
    logInfo(fmt::format("primary monitor rect={{{},{},{},{}}}", primaryArea.x, primaryArea.y,
                        primaryArea.x + primaryArea.width, primaryArea.y + primaryArea.height));
    logInfo("Finish query for monitor info.");
}

void GtkWindowLayer::updateGeometry() {
    logInfo(fmt::format("updateGeometry: x={}, y={}, w={}, h={}, dpi={}", 0, 0, 0, 0, 0));
    getMonitorInfo();
    if (display_.dpi == 0) {
        logInfo("failed to retrieve DPI, using 96");
        display_.dpi = DefaultDPI;
    }
    const int dpi = display_.dpi;
    logInfo(fmt::format("updateGeometry using DPI: {}", dpi));
    if (display_.screenWidth <= 0 || display_.screenHeight <= 0) {
        logInfo("updateGeometry failed to get primary display size, using system sizes");
        GdkScreen* screen = gdk_screen_get_default();
        Display* x = GDK_SCREEN_XDISPLAY(screen);
        display_.screenWidth = DisplayWidth(x, DefaultScreen(x));
        display_.screenHeight = DisplayHeight(x, DefaultScreen(x));
    }
    const int screenWidth = display_.screenWidth;
    callbacks().goSetMonitorSize(screenWidth, display_.screenHeight, dpi / 96.0);
    PrimaryWindowGeometry& primary = display_.primary;
    const int height = toolbarHeight(primary.wantHeight, dpi);
    primary.window = {display_.originX, display_.originY, screenWidth, height};
    layoutToolbar(primary, height, screenWidth, dpi);
    logInfo(fmt::format("updateGeometry using height={}, padding={}", height, primary.controlPadding));
    if (callbacks().goProcessImages(primary.fullControl, primary.halfControl)) {
        if (toolbar_->loadImages()) {
            toolbar_->updateButtonImages();
        } else {
            logInfo("updateGeometry failed to update images");
        }
    }
    display_.setup = layoutSetupWindow(primary.window, screenWidth, dpi);
    // Centred on the primary monitor, wherever it lies.
    display_.setup.window.x += display_.originX;
}

void GtkWindowLayer::followDisplay() {
    logInfo("display changed");
    updateGeometry();
    toolbar_->relayout();
    setup_->relayout();
    guide_->relayout();
}

int GtkWindowLayer::initialize(int wantWindowHeight, int wantLabelHeight) {
    logInfo(fmt::format("initialize start for thread: {}", static_cast<long>(syscall(SYS_gettid))));
    if (!gtk_init_check(nullptr, nullptr)) {
        logInfo("SYSTEM ERROR: initialize:gtk_init_check: cannot open the display");
        return 1;
    }
    gDisplayWatcher = this;
    gToolkitDisplay = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    XSetIOErrorHandler(onDisplayBroken);
    platform::surviveX11Loss(gToolkitDisplay.load());
    display_.labelHeight = labelHeightFromSetting(wantLabelHeight);
    display_.primary.wantHeight = wantHeightFromSetting(wantWindowHeight);
    updateGeometry();
    // The toolbar's colours, and no minimum sizes from the theme: the panes must fit the
    // geometry, or the window grows beyond the height it reserves.
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css,
                                    "#voxmereToolbar { background-color: rgb(30,30,30); }"
                                    "#voxmereToolbar textview text { background-color: rgb(230,230,230); color: black; }"
                                    "#voxmereToolbar scrolledwindow, #voxmereToolbar textview { min-height: 0; }"
                                    "#voxmereToolbar scrollbar, #voxmereToolbar scrollbar slider { min-height: 0; }"
                                    "#voxmereToolbar scrollbar button { min-height: 0; padding: 0; }",
                                    -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
    if (!toolbar_->loadImages()) return 1;
    // GTK creates windows or aborts the process: nothing here can fail.
    toolbar_->create();
    setup_->create();
    guide_->create();
    g_signal_connect(gtk_settings_get_default(), "notify::gtk-xft-dpi", G_CALLBACK(onTextResolutionChanged), this);
    Display* xDisplay = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    int randrErrorBase = 0;
    if (XRRQueryExtension(xDisplay, &gRandrEventBase, &randrErrorBase)) {
        gdk_window_add_filter(gdk_get_default_root_window(), onRootEvent, this);
    }
    // One idle call per posted request; each runs the oldest one.
    startPosting([this](PostedMessage) {
        g_idle_add(
            +[](gpointer data) -> gboolean {
                layerOf(data)->runPosted();
                return G_SOURCE_REMOVE;
            },
            this);
        return true;
    });
    logInfo("initialize success");
    return 0;
}

int GtkWindowLayer::runMessageLoop() {
    logInfo(fmt::format("starting message loop for thread {}", static_cast<long>(syscall(SYS_gettid))));
    if (!displayLost_) {
        inToolkitLoop_ = true;
        try {
            gtk_main();
        } catch (const ToolkitDisplayLost&) {
            // Left in the middle of whatever the toolkit was doing; it is not called again.
        }
        inToolkitLoop_ = false;
    }
    if (displayLost_) serveWithoutDisplay();
    stopPosting();
    logInfo(fmt::format("GetMessage returned {} messages", postedHandled()));
    return 0;
}

bool GtkWindowLayer::abandonDisplay() {
    displayLost_ = true;
    return inToolkitLoop_;
}

void GtkWindowLayer::serveWithoutDisplay() {
    // Nothing is woken through the toolkit any more: the queue itself is waited on.
    startPosting([](PostedMessage) { return true; });
    while (!quitHandled_ && runPostedWaiting()) {
    }
}

void GtkWindowLayer::onQuit() {
    quitHandled_ = true;
    if (displayLost_) return;
    g_signal_handlers_disconnect_by_data(gtk_settings_get_default(), this);
    gdk_window_remove_filter(gdk_get_default_root_window(), onRootEvent, this);
    logInfo("WM_DESTROY for primary window");
    toolbar_->destroy();
    logInfo("WM_DESTROY for setup window");
    setup_->destroy();
    logInfo("WM_DESTROY for guide window");
    guide_->destroy();
    gtk_main_quit();
}

void GtkWindowLayer::onOpenMessageBox(const std::string& title, const std::string& message) {
    GtkWidget* dialog =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING, GTK_BUTTONS_OK, "%s", message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    // Not run in a nested loop: posted work keeps being handled while it is open.
    g_signal_connect(dialog, "response", G_CALLBACK(onMessageBoxResponse), nullptr);
    gtk_widget_show_all(dialog);
}

std::unique_ptr<WindowLayer> makeWindowLayer(WindowCallbacks& callbacks) {
    return std::make_unique<GtkWindowLayer>(callbacks);
}

}  // namespace voxmere::ui
