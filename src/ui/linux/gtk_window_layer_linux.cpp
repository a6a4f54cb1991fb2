#include "ui/linux/gtk_window_layer.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <memory>
#include <thread>

#include <fmt/format.h>
#include <stb_image.h>

#include "platform/x11_connection.h"
#include "ui/setup_text.h"

namespace voxmere::ui {
namespace {

// The level meter is the pointer's way to the setup window; nothing else shows it.
const char* const MicrophoneLevelTooltip = "Microphone level \u2014 click to open the setup window";

GtkWindowLayer* layerOf(gpointer data) { return static_cast<GtkWindowLayer*>(data); }

void applyCss(GtkWidget* widget, const std::string& css) {
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
}

void place(GtkWidget* fixed, GtkWidget* child, const ControlRectangle& r) {
    gtk_widget_set_size_request(child, std::max(r.w, 1), std::max(r.h, 1));
    if (gtk_widget_get_parent(child) == fixed) {
        gtk_fixed_move(GTK_FIXED(fixed), child, r.x, r.y);
    } else {
        gtk_fixed_put(GTK_FIXED(fixed), child, r.x, r.y);
    }
}

// A BMP written by the UI service, loaded at w × h.
GdkPixbuf* loadImage(GdkPixbuf* old, const char* path, int w, int h, GtkWindowLayer& layer) {
    if (old) g_object_unref(old);
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* data = stbi_load(path, &width, &height, &channels, 4);
    if (!data) {
        layer.logInfo(fmt::format("Could not load image {}", path));
        return nullptr;
    }
    GBytes* bytes = g_bytes_new(data, static_cast<gsize>(width) * height * 4);
    stbi_image_free(data);
    GdkPixbuf* loaded = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, width, height, width * 4);
    g_bytes_unref(bytes);
    if (width == w && height == h) return loaded;
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(loaded, std::max(w, 1), std::max(h, 1), GDK_INTERP_BILINEAR);
    g_object_unref(loaded);
    return scaled;
}

GtkWidget* createImageButton(GtkWindowLayer& layer, int id, GtkWidget** image, GCallback onPress) {
    GtkWidget* box = gtk_event_box_new();
    *image = gtk_image_new();
    gtk_container_add(GTK_CONTAINER(box), *image);
    gtk_widget_set_can_focus(box, TRUE);
    g_object_set_data(G_OBJECT(box), "voxmere-id", GINT_TO_POINTER(id));
    g_signal_connect(box, "button-press-event", onPress, &layer);
    return box;
}

// Scrolls a pane to its end, so its newest line shows at the bottom.
void scrollToEnd(GtkWidget* view) {
    GtkAdjustment* a = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(view));
    gtk_adjustment_set_value(a, gtk_adjustment_get_upper(a) - gtk_adjustment_get_page_size(a));
}

// The history grows as its new lines are laid out, often after they were appended: it follows
// its end then too, unless the user is working in it.
void onHistoryExtentChanged(GtkAdjustment*, gpointer data) {
    GtkWidget* view = layerOf(data)->gHistoryEdit;
    if (!gtk_widget_has_focus(view)) scrollToEnd(view);
}

GtkWidget* createRichEdit(GtkWindowLayer& layer, GtkWidget** scroll) {
    GtkWidget* view = gtk_text_view_new();
    gtk_text_view_set_editable(GTK_TEXT_VIEW(view), FALSE);
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_WORD_CHAR);
    gtk_text_view_set_left_margin(GTK_TEXT_VIEW(view), layer.gPrimaryGeometry.textPadding);
    gtk_text_view_set_right_margin(GTK_TEXT_VIEW(view), layer.gPrimaryGeometry.textPadding);
    *scroll = gtk_scrolled_window_new(nullptr, nullptr);
    // The vertical scroll bar always shows, beside the text: an overlay one would stay hidden
    // until the pointer comes near, and nothing would tell that there is more to see.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(*scroll), GTK_POLICY_NEVER, GTK_POLICY_ALWAYS);
    gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(*scroll), FALSE);
    gtk_container_add(GTK_CONTAINER(*scroll), view);
    return view;
}

// The bottom inset that leaves whole lines in a pane of the given height.
void fitWholeLines(GtkWidget* view, int paneHeight, int padding) {
    PangoLayout* layout = gtk_widget_create_pango_layout(view, "Xg");
    int width = 0;
    int lineHeight = 0;
    pango_layout_get_pixel_size(layout, &width, &lineHeight);
    g_object_unref(layout);
    gtk_text_view_set_bottom_margin(GTK_TEXT_VIEW(view), wholeLineBottomMargin(paneHeight, padding, lineHeight));
}

void setHandCursor(GtkWidget* widget, gpointer data) {
    GdkWindow* window = gtk_widget_get_window(widget);
    if (window) gdk_window_set_cursor(window, layerOf(data)->gCursorHand);
}

// A toolbar control acts on a press of the first mouse button: it logs the press and calls back.
struct ControlPress {
    const char* log;
    void (WindowCallbacks::*callback)();
};
constexpr ControlPress MicrophoneButtonPress{"microphone button clicked", &WindowCallbacks::goUserClickMicrophoneButton};
constexpr ControlPress CloseButtonPress{"close button clicked", &WindowCallbacks::goUserShutdown};
constexpr ControlPress HelpButtonPress{"help button clicked", &WindowCallbacks::goOpenHelp};
constexpr ControlPress LevelPress{"microphone level clicked", &WindowCallbacks::goUserClickMicrophoneLevel};

template <const ControlPress& Press>
gboolean onControlPress(GtkWidget*, GdkEventButton* event, gpointer data) {
    if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return FALSE;
    layerOf(data)->logInfo(Press.log);
    (layerOf(data)->callbacks().*Press.callback)();
    return TRUE;
}

// Shows the window above the others and has it drawn again.
void showOnTop(GtkWidget* window) {
    gtk_widget_show(window);
    gdk_window_raise(gtk_widget_get_window(window));
    gtk_widget_queue_draw(window);
}

// A label of the setup window, its text at the left.
GtkWidget* createLeftLabel(const char* text) {
    GtkWidget* label = gtk_label_new(text);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    return label;
}

// A number field of the setup window; its text is replaced when the window opens.
GtkWidget* createNumberEdit(const char* name) {
    GtkWidget* edit = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(edit), "999");
    gtk_widget_set_name(edit, name);
    return edit;
}

GtkWidget* createButton(GtkWindowLayer& layer, const char* label, void (*onClick)(GtkButton*, gpointer)) {
    GtkWidget* button = gtk_button_new_with_label(label);
    g_signal_connect(button, "clicked", G_CALLBACK(onClick), &layer);
    return button;
}

void fillRectangle(cairo_t* cr, double x, double y, double w, double h, double r, double g, double b) {
    cairo_set_source_rgb(cr, r / 255.0, g / 255.0, b / 255.0);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
}

gboolean onLevelDraw(GtkWidget* widget, cairo_t* cr, gpointer data) {
    GtkWindowLayer& layer = *layerOf(data);
    const int w = gtk_widget_get_allocated_width(widget);
    const int b = gtk_widget_get_allocated_height(widget);
    const LevelBar bar = levelBar(w, b, layer.gMicrophoneThreshold, layer.gMicrophoneLevel, layer.gMicrophoneIsUtterance);
    fillRectangle(cr, 0, 0, w, b, 230, 230, 230);
    fillRectangle(cr, 0, bar.markTop, w, bar.markBottom - bar.markTop, 30, 30, 30);
    if (bar.bar) {
        if (bar.utterance) {
            fillRectangle(cr, bar.barLeft, bar.barTop, bar.barRight - bar.barLeft, bar.barBottom - bar.barTop, 147, 196, 125);
        } else {
            fillRectangle(cr, bar.barLeft, bar.barTop, bar.barRight - bar.barLeft, bar.barBottom - bar.barTop, 77, 77, 77);
        }
    }
    return TRUE;
}

gboolean onPrimaryDelete(GtkWidget*, GdkEvent*, gpointer data) {
    // Only the close button ends the program.
    layerOf(data)->logInfo("WM_CLOSE for primary window");
    return TRUE;
}

void onPrimarySizeAllocate(GtkWidget*, GdkRectangle* allocation, gpointer data) {
    GtkWindowLayer& layer = *layerOf(data);
    if (allocation->height != layer.gStrutHeight) {
        layer.logInfo(fmt::format("WM_SIZE for primary window, width={}", layer.gPrimaryGeometry.window.w));
        // The window manager may give a different height than asked for: reserve what we got.
        layer.setStrut(allocation->height);
    }
}

void onTextResolutionChanged(GObject*, GParamSpec*, gpointer data) { layerOf(data)->followDisplay(); }

void onScreenChanged(GdkScreen*, gpointer data) { layerOf(data)->followDisplay(); }

gboolean onShowTimer(gpointer data) {
    GtkWindowLayer& layer = *layerOf(data);
    layer.logInfo("WM_TIMER for primary window show");
    gtk_widget_show_all(layer.gPrimaryWindow);
    return G_SOURCE_REMOVE;
}

void onMessageBoxResponse(GtkDialog* dialog, gint, gpointer) { gtk_widget_destroy(GTK_WIDGET(dialog)); }

gboolean onSetupDelete(GtkWidget* widget, GdkEvent*, gpointer data) {
    layerOf(data)->logInfo("WM_CLOSE for setup window");
    gtk_widget_hide(widget);
    return TRUE;
}

void onSetupSave(GtkButton*, gpointer data) { layerOf(data)->onSetupSaveClick(); }

void onSetupClose(GtkButton*, gpointer data) { gtk_widget_hide(layerOf(data)->gSetupWindow); }

gboolean onGuideDraw(GtkWidget*, cairo_t* cr, gpointer data) {
    GtkWindowLayer& layer = *layerOf(data);
    layer.logInfo("WM_PAINT for guide window");
    if (layer.gGuideType != GUIDE_TYPE_UNSPECIFIED) layer.drawGuideWindow(cr);
    return TRUE;
}

// An override-redirect window has no always-on-top layer: a window manager that raises its
// docks or frames later covers the guide. Whenever anything covers it, it goes back on top.
gboolean onGuideVisibility(GtkWidget* widget, GdkEventVisibility* event, gpointer) {
    if (event->state != GDK_VISIBILITY_UNOBSCURED && gtk_widget_get_visible(widget)) {
        gdk_window_raise(gtk_widget_get_window(widget));
    }
    return FALSE;
}

// Xlib calls this for whichever connection finds the X server gone (the toolkit's own handler
// would exit at once); the connections survive the loss (platform/x11_connection.h), so the
// program shuts down in order, with the reason logged.
std::atomic<GtkWindowLayer*> gDisplayWatcher{nullptr};
std::atomic<bool> gDisplayLost{false};

int onDisplayBroken(Display*) {
    GtkWindowLayer* layer = gDisplayWatcher.load();
    if (layer && !gDisplayLost.exchange(true)) {
        layer->logInfo("SYSTEM ERROR: lost the connection to the X server");
        layer->callbacks().goUserShutdown();
    }
    return 0;
}

}  // namespace

GtkWindowLayer::GtkWindowLayer(WindowCallbacks& callbacks) : WindowBridge(callbacks) {}

void GtkWindowLayer::getMonitorInfo() {
    logInfo("Start query for monitor info...");
    gScreenWidth = 0;
    gScreenHeight = 0;
    gPrimaryMonitorDPI = 0;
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
            gScreenWidth = full.x + full.width;
            gScreenHeight = full.y + full.height;
            gPrimaryMonitorDPI = dpi;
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
    logInfo("Finish query for monitor info.");
}

void GtkWindowLayer::updateGeometry() {
    logInfo(fmt::format("updateGeometry: x={}, y={}, w={}, h={}, dpi={}", 0, 0, 0, 0, 0));
    getMonitorInfo();
    int dpi = gPrimaryMonitorDPI;
    if (dpi == 0) {
        logInfo("failed to retrieve DPI, using 96");
        dpi = DefaultDPI;
        gPrimaryMonitorDPI = dpi;
    }
    logInfo(fmt::format("updateGeometry using DPI: {}", dpi));
    if (gScreenWidth <= 0 || gScreenHeight <= 0) {
        logInfo("updateGeometry failed to get primary display size, using system sizes");
        GdkScreen* screen = gdk_screen_get_default();
        Display* x = GDK_SCREEN_XDISPLAY(screen);
        gScreenWidth = DisplayWidth(x, DefaultScreen(x));
        gScreenHeight = DisplayHeight(x, DefaultScreen(x));
    }
    const double factor = dpi / 96.0;
    callbacks().goSetMonitorSize(gScreenWidth, gScreenHeight, factor);
    const int height = toolbarHeight(gPrimaryGeometry.wantHeight, dpi);
    gPrimaryGeometry.window = {0, 0, gScreenWidth, height};
    layoutToolbar(gPrimaryGeometry, height, gScreenWidth, dpi);
    logInfo(fmt::format("updateGeometry using height={}, padding={}", height, gPrimaryGeometry.controlPadding));
    if (callbacks().goProcessImages(gPrimaryGeometry.fullControl, gPrimaryGeometry.halfControl)) {
        if (loadImages()) {
            updateButtonImages(false);
        } else {
            logInfo("updateGeometry failed to update images");
        }
    }
    gSetupGeometry = layoutSetupWindow(gPrimaryGeometry.window, gScreenWidth, dpi);
}

bool GtkWindowLayer::loadImages() {
    const int full = gPrimaryGeometry.fullControl;
    const int half = gPrimaryGeometry.halfControl;
    gMicrophoneOnImage = loadImage(gMicrophoneOnImage, "images/microphone-on.bmp", full, full, *this);
    gMicrophoneOffImage = loadImage(gMicrophoneOffImage, "images/microphone-off.bmp", full, full, *this);
    gMicrophonePauseImage = loadImage(gMicrophonePauseImage, "images/microphone-pause.bmp", full, full, *this);
    gCloseBitmap = loadImage(gCloseBitmap, "images/close.bmp", half, half, *this);
    gHelpBitmap = loadImage(gHelpBitmap, "images/help.bmp", half, half, *this);
    return gMicrophoneOnImage && gMicrophoneOffImage && gMicrophonePauseImage && gCloseBitmap && gHelpBitmap;
}

void GtkWindowLayer::updateButtonImages(bool microphoneOnly) {
    if (gMicrophoneImage) {
        GdkPixbuf* image = nullptr;
        switch (gMicrophoneState) {
            case MICROPHONE_STATE_ON: image = gMicrophoneOnImage; break;
            case MICROPHONE_STATE_OFF: image = gMicrophoneOffImage; break;
            case MICROPHONE_STATE_PAUSE: image = gMicrophonePauseImage; break;
            default: break;
        }
        if (image) gtk_image_set_from_pixbuf(GTK_IMAGE(gMicrophoneImage), image);
    }
    if (microphoneOnly) return;
    if (gCloseImage) gtk_image_set_from_pixbuf(GTK_IMAGE(gCloseImage), gCloseBitmap);
    if (gHelpImage) gtk_image_set_from_pixbuf(GTK_IMAGE(gHelpImage), gHelpBitmap);
}

void GtkWindowLayer::resizePrimaryWindow() {
    const PrimaryWindowGeometry& g = gPrimaryGeometry;
    place(gPrimaryFixed, gMicrophoneButton, g.microphoneButton);
    place(gPrimaryFixed, gMicrophoneLevelControl, g.microphoneLevel);
    place(gPrimaryFixed, gModeScroll, g.modeEdit);
    place(gPrimaryFixed, gHistoryScroll, g.historyEdit);
    fitWholeLines(gModeEdit, g.modeEdit.h, g.textPadding);
    fitWholeLines(gHistoryEdit, g.historyEdit.h, g.textPadding);
    place(gPrimaryFixed, gCloseButton, g.closeButton);
    place(gPrimaryFixed, gHelpButton, g.helpButton);
}

void GtkWindowLayer::setStrut(int height) {
    GdkWindow* window = gtk_widget_get_window(gPrimaryWindow);
    if (!window) return;
    gStrutHeight = height;
    const gulong strut[12] = {0, 0, static_cast<gulong>(height), 0, 0, 0, 0, 0,
                              0, static_cast<gulong>(gScreenWidth - 1), 0, 0};
    gdk_property_change(window, gdk_atom_intern_static_string("_NET_WM_STRUT_PARTIAL"),
                        gdk_atom_intern_static_string("CARDINAL"), 32, GDK_PROP_MODE_REPLACE,
                        reinterpret_cast<const guchar*>(strut), 12);
    gdk_property_change(window, gdk_atom_intern_static_string("_NET_WM_STRUT"),
                        gdk_atom_intern_static_string("CARDINAL"), 32, GDK_PROP_MODE_REPLACE,
                        reinterpret_cast<const guchar*>(strut), 4);
    // On every desktop, not only the current one.
    const gulong allDesktops[1] = {0xFFFFFFFFul};
    gdk_property_change(window, gdk_atom_intern_static_string("_NET_WM_DESKTOP"),
                        gdk_atom_intern_static_string("CARDINAL"), 32, GDK_PROP_MODE_REPLACE,
                        reinterpret_cast<const guchar*>(allDesktops), 1);
    logInfo(fmt::format("Appbar moving to left={}, top={}, right={}, bottom={}", 0, 0, gScreenWidth, height));
}

void GtkWindowLayer::createPrimaryWindow() {
    const PrimaryWindowGeometry& g = gPrimaryGeometry;
    gPrimaryWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(gPrimaryWindow), "Voxmere Voice");
    gtk_window_set_type_hint(GTK_WINDOW(gPrimaryWindow), GDK_WINDOW_TYPE_HINT_DOCK);
    gtk_window_set_decorated(GTK_WINDOW(gPrimaryWindow), FALSE);
    gtk_window_set_keep_above(GTK_WINDOW(gPrimaryWindow), TRUE);
    gtk_window_stick(GTK_WINDOW(gPrimaryWindow));
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(gPrimaryWindow), TRUE);
    gtk_window_set_resizable(GTK_WINDOW(gPrimaryWindow), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(gPrimaryWindow), g.window.w, g.window.h);
    gtk_widget_set_size_request(gPrimaryWindow, g.window.w, g.window.h);
    gtk_window_move(GTK_WINDOW(gPrimaryWindow), g.window.x, g.window.y);
    GError* iconError = nullptr;
    if (!gtk_window_set_icon_from_file(GTK_WINDOW(gPrimaryWindow), "images/icon.ico", &iconError)) {
        logInfo(fmt::format("Could not load icon images/icon.ico: {}", iconError ? iconError->message : ""));
        if (iconError) g_error_free(iconError);
    }
    gtk_widget_set_name(gPrimaryWindow, "voxmereToolbar");
    g_signal_connect(gPrimaryWindow, "delete-event", G_CALLBACK(onPrimaryDelete), this);
    g_signal_connect(gPrimaryWindow, "size-allocate", G_CALLBACK(onPrimarySizeAllocate), this);

    gPrimaryFixed = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(gPrimaryWindow), gPrimaryFixed);

    gMicrophoneButton = createImageButton(*this, 100, &gMicrophoneImage, G_CALLBACK(onControlPress<MicrophoneButtonPress>));
    gMicrophoneLevelControl = gtk_drawing_area_new();
    gtk_widget_add_events(gMicrophoneLevelControl, GDK_BUTTON_PRESS_MASK);
    g_signal_connect(gMicrophoneLevelControl, "draw", G_CALLBACK(onLevelDraw), this);
    g_signal_connect(gMicrophoneLevelControl, "button-press-event", G_CALLBACK(onControlPress<LevelPress>), this);
    gtk_widget_set_tooltip_text(gMicrophoneLevelControl, MicrophoneLevelTooltip);
    gModeEdit = createRichEdit(*this, &gModeScroll);
    gtk_widget_set_name(gModeEdit, "modeEdit");
    gHistoryEdit = createRichEdit(*this, &gHistoryScroll);
    gtk_widget_set_name(gHistoryEdit, "historyEdit");
    g_signal_connect(gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(gHistoryEdit)), "changed",
                     G_CALLBACK(onHistoryExtentChanged), this);
    gCloseButton = createImageButton(*this, 104, &gCloseImage, G_CALLBACK(onControlPress<CloseButtonPress>));
    gHelpButton = createImageButton(*this, 105, &gHelpImage, G_CALLBACK(onControlPress<HelpButtonPress>));
    for (GtkWidget* clickable : {gMicrophoneButton, gMicrophoneLevelControl, gCloseButton, gHelpButton}) {
        g_signal_connect_after(clickable, "realize", G_CALLBACK(setHandCursor), this);
    }
    resizePrimaryWindow();
    // Until a state arrives the microphone shows "off".
    gtk_image_set_from_pixbuf(GTK_IMAGE(gMicrophoneImage), gMicrophoneOffImage);
    updateButtonImages(false);
    gtk_widget_show_all(gPrimaryFixed);
    gtk_widget_realize(gPrimaryWindow);
    setStrut(g.window.h);

    g_timeout_add(1000, onShowTimer, this);
    logInfo("set timer to show primary window");
}

void GtkWindowLayer::createSetupWindow() {
    gSetupWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(gSetupWindow), "Voxmere Voice Setup");
    gtk_window_set_resizable(GTK_WINDOW(gSetupWindow), FALSE);
    applyCss(gSetupWindow, "window { background-color: rgb(240,240,240); }");
    g_signal_connect(gSetupWindow, "delete-event", G_CALLBACK(onSetupDelete), this);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(gSetupWindow), box);
    gSetupFixed = gtk_fixed_new();
    gtk_box_pack_start(GTK_BOX(box), gSetupFixed, TRUE, TRUE, 0);

    gSetupInstructions = gtk_text_view_new();
    gtk_text_view_set_editable(GTK_TEXT_VIEW(gSetupInstructions), FALSE);
    gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(gSetupInstructions), FALSE);
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(gSetupInstructions), GTK_WRAP_WORD);
    gtk_widget_set_can_focus(gSetupInstructions, FALSE);
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(gSetupInstructions)), SetupInstructions, -1);
    gSetupThresholdLabel = createLeftLabel("Microphone threshold:");
    gSetupThresholdEdit = createNumberEdit("thresholdEdit");
    gSetupGapLabel = createLeftLabel("Utterance gap milliseconds:");
    gSetupGapEdit = createNumberEdit("gapEdit");
    gSetupSaveButton = createButton(*this, "Save", onSetupSave);
    gSetupCloseButton = createButton(*this, "Close", onSetupClose);
    gSetupStatusBar = createLeftLabel("");
    gtk_widget_set_name(gSetupStatusBar, "setupStatus");
    applyCss(gSetupStatusBar, "label { padding: 4px; border-top: 1px solid rgb(200,200,200); }");
    gtk_box_pack_end(GTK_BOX(box), gSetupStatusBar, FALSE, FALSE, 0);
    resizeSetupWindow();
    gtk_widget_show_all(box);
}

void GtkWindowLayer::resizeSetupWindow() {
    const SetupWindowGeometry& s = gSetupGeometry;
    gtk_window_move(GTK_WINDOW(gSetupWindow), s.window.x, s.window.y);
    place(gSetupFixed, gSetupInstructions, s.instructions);
    place(gSetupFixed, gSetupThresholdLabel, s.thresholdLabel);
    place(gSetupFixed, gSetupThresholdEdit, s.thresholdEdit);
    place(gSetupFixed, gSetupGapLabel, s.gapLabel);
    place(gSetupFixed, gSetupGapEdit, s.gapEdit);
    place(gSetupFixed, gSetupSaveButton, s.saveButton);
    place(gSetupFixed, gSetupCloseButton, s.closeButton);
    const std::string font = fmt::format("* {{ font-family: Roboto, sans-serif; font-size: {}px; }}",
                                         s.controlFontHeight * 3 / 4);
    for (GtkWidget* control : {gSetupThresholdLabel, gSetupThresholdEdit, gSetupGapLabel, gSetupGapEdit,
                               gSetupSaveButton, gSetupCloseButton, gSetupStatusBar}) {
        applyCss(control, font);
    }
    // The status bar lies inside the window's height, below the controls (measured in its font).
    int statusHeight = 0;
    gtk_widget_get_preferred_height(gSetupStatusBar, nullptr, &statusHeight);
    gtk_widget_set_size_request(gSetupFixed, s.window.w, std::max(s.window.h - statusHeight, 1));
}

void GtkWindowLayer::onSetupSaveClick() {
    logInfo("clicked setup save button");
    // At most seven characters of each value are read.
    const auto read = [](GtkWidget* edit) {
        const char* text = gtk_entry_get_text(GTK_ENTRY(edit));
        const glong length = std::min<glong>(g_utf8_strlen(text, -1), 7);
        return std::string(text, static_cast<std::size_t>(g_utf8_offset_to_pointer(text, length) - text));
    };
    const std::string response = callbacks().goSetupSave(read(gSetupThresholdEdit), read(gSetupGapEdit));
    gtk_label_set_text(GTK_LABEL(gSetupStatusBar), response.c_str());
}

PangoFontDescription* GtkWindowLayer::labelFont() const {
    PangoFontDescription* font = pango_font_description_from_string("Roboto, Sans Bold");
    pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
    // The label height is the text's cell height; the font's em is about four fifths of it.
    const int cell = adjustForDPI(gLabelHeight, gPrimaryMonitorDPI);
    pango_font_description_set_absolute_size(font, cell * 0.8 * PANGO_SCALE);
    return font;
}

namespace {

// Each pixel-wide stroke as the rectangle of pixels it covers, the end point left out.
GdkRectangle strokeRectangle(const GuideStroke& s) {
    if (s.x1 == s.x2) return {s.x1, std::min(s.y1, s.y2), 1, std::max(std::abs(s.y2 - s.y1), 1)};
    return {std::min(s.x1, s.x2), s.y1, std::max(std::abs(s.x2 - s.x1), 1), 1};
}

struct LayoutDeleter {
    void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using LabelLayout = std::unique_ptr<PangoLayout, LayoutDeleter>;

LabelLayout labelLayout(GtkWidget* window, const PangoFontDescription* font, const std::string& text) {
    LabelLayout layout(gtk_widget_create_pango_layout(window, text.c_str()));
    pango_layout_set_font_description(layout.get(), font);
    return layout;
}

LabelSize pixelSize(const LabelLayout& layout) {
    LabelSize size;
    pango_layout_get_pixel_size(layout.get(), &size.w, &size.h);
    return size;
}

}  // namespace

GuideDrawing GtkWindowLayer::currentGuideDrawing() const {
    PangoFontDescription* font = labelFont();
    const MeasureLabel measure = [&](const std::string& text) { return pixelSize(labelLayout(gGuideWindow, font, text)); };
    GuideDrawing drawing = drawGuide(gGuideType, gGuideRectangle, gScreenGuideLabels,
                                     GuideScreen{gScreenWidth, gScreenHeight, gPrimaryMonitorDPI, gLabelHeight}, measure);
    pango_font_description_free(font);
    return drawing;
}

void GtkWindowLayer::drawGuideWindow(cairo_t* cr) {
    for (const GuideLine& line : gGuideDrawing.lines) {
        for (const GuideStroke& stroke : strokesOf(line)) {
            const GdkRectangle r = strokeRectangle(stroke);
            switch (stroke.colour) {
                case PenColour::White: cairo_set_source_rgb(cr, 1, 1, 1); break;
                case PenColour::Black: cairo_set_source_rgb(cr, 0, 0, 0); break;
                case PenColour::Green: cairo_set_source_rgb(cr, 0, 1, 0); break;
            }
            cairo_rectangle(cr, r.x, r.y, r.width, r.height);
            cairo_fill(cr);
        }
    }
    PangoFontDescription* font = labelFont();
    for (const GuideLabel& label : gGuideDrawing.labels) {
        const LabelLayout layout = labelLayout(gGuideWindow, font, label.text);
        const LabelSize size = pixelSize(layout);
        cairo_set_source_rgb(cr, 1, 1, 128 / 255.0);
        cairo_rectangle(cr, label.x, label.y, size.w, size.h);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_move_to(cr, label.x, label.y);
        pango_cairo_show_layout(cr, layout.get());
    }
    pango_font_description_free(font);
}

void GtkWindowLayer::updateGuideShape() {
    // Laid out once per change of the guide; every repaint draws the same.
    gGuideDrawing = currentGuideDrawing();
    // Only the lines and label boxes exist on screen; no part of the overlay takes input, so
    // every click reaches the window below.
    cairo_region_t* shape = cairo_region_create();
    for (const GuideLine& line : gGuideDrawing.lines) {
        for (const GuideStroke& stroke : strokesOf(line)) {
            const GdkRectangle r = strokeRectangle(stroke);
            cairo_region_union_rectangle(shape, &r);
        }
    }
    PangoFontDescription* font = labelFont();
    for (const GuideLabel& label : gGuideDrawing.labels) {
        const LabelSize size = pixelSize(labelLayout(gGuideWindow, font, label.text));
        const cairo_rectangle_int_t r{label.x, label.y, size.w, size.h};
        cairo_region_union_rectangle(shape, &r);
    }
    pango_font_description_free(font);
    gtk_widget_shape_combine_region(gGuideWindow, shape);
    cairo_region_destroy(shape);
    cairo_region_t* noInput = cairo_region_create();
    gtk_widget_input_shape_combine_region(gGuideWindow, noInput);
    cairo_region_destroy(noInput);
}

void GtkWindowLayer::followDisplay() {
    logInfo("display changed");
    updateGeometry();
    const PrimaryWindowGeometry& g = gPrimaryGeometry;
    gtk_widget_set_size_request(gPrimaryWindow, g.window.w, g.window.h);
    gtk_window_resize(GTK_WINDOW(gPrimaryWindow), g.window.w, g.window.h);
    gtk_window_move(GTK_WINDOW(gPrimaryWindow), g.window.x, g.window.y);
    resizePrimaryWindow();
    // The size allocation reserves the new height once the window manager has given it.
    resizeSetupWindow();
    gtk_widget_set_size_request(gGuideWindow, gScreenWidth, gScreenHeight);
    gtk_window_resize(GTK_WINDOW(gGuideWindow), gScreenWidth, gScreenHeight);
    if (gGuideType != GUIDE_TYPE_UNSPECIFIED) {
        updateGuideShape();
        gtk_widget_queue_draw(gGuideWindow);
    }
}

void GtkWindowLayer::createGuideWindow() {
    // Override-redirect, so no window manager frames it (a frame would take the clicks).
    gGuideWindow = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_set_title(GTK_WINDOW(gGuideWindow), "Voxmere Voice Guide");
    gtk_window_set_default_size(GTK_WINDOW(gGuideWindow), gScreenWidth, gScreenHeight);
    gtk_widget_set_size_request(gGuideWindow, gScreenWidth, gScreenHeight);
    gtk_window_move(GTK_WINDOW(gGuideWindow), 0, 0);
    gtk_window_set_keep_above(GTK_WINDOW(gGuideWindow), TRUE);
    gtk_widget_set_app_paintable(gGuideWindow, TRUE);
    g_signal_connect(gGuideWindow, "draw", G_CALLBACK(onGuideDraw), this);
    gtk_widget_add_events(gGuideWindow, GDK_VISIBILITY_NOTIFY_MASK);
    g_signal_connect(gGuideWindow, "visibility-notify-event", G_CALLBACK(onGuideVisibility), this);
    logInfo("WM_CREATE for guide window");
}

int GtkWindowLayer::initialize(int wantWindowHeight, int wantLabelHeight) {
    logInfo(fmt::format("initialize start for thread: {}", static_cast<long>(syscall(SYS_gettid))));
    if (!gtk_init_check(nullptr, nullptr)) {
        logInfo("SYSTEM ERROR: initialize:gtk_init_check: cannot open the display");
        return 1;
    }
    gDisplayWatcher = this;
    XSetIOErrorHandler(onDisplayBroken);
    platform::surviveX11Loss(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()));
    gLabelHeight = labelHeightFromSetting(wantLabelHeight);
    gPrimaryGeometry.wantHeight = wantHeightFromSetting(wantWindowHeight);
    updateGeometry();
    gPrimaryGeometry.approvedY = 0;
    gCursorHand = gdk_cursor_new_for_display(gdk_display_get_default(), GDK_HAND2);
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
    if (!loadImages()) return 1;
    // GTK creates windows or aborts the process: nothing here can fail.
    createPrimaryWindow();
    createSetupWindow();
    createGuideWindow();
    g_signal_connect(gtk_settings_get_default(), "notify::gtk-xft-dpi", G_CALLBACK(onTextResolutionChanged), this);
    g_signal_connect(gdk_screen_get_default(), "monitors-changed", G_CALLBACK(onScreenChanged), this);
    g_signal_connect(gdk_screen_get_default(), "size-changed", G_CALLBACK(onScreenChanged), this);
    // One idle call per posted request; each runs the oldest one.
    startPosting([this](PostedMessage) {
        g_idle_add(
            +[](gpointer data) -> gboolean {
                static_cast<GtkWindowLayer*>(data)->runPosted();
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
    gtk_main();
    stopPosting();
    for (GdkPixbuf** image : {&gMicrophoneOnImage, &gMicrophoneOffImage, &gMicrophonePauseImage, &gCloseBitmap,
                              &gHelpBitmap}) {
        if (*image) g_object_unref(*image);
        *image = nullptr;
    }
    if (gCursorHand) g_object_unref(gCursorHand);
    gCursorHand = nullptr;
    logInfo(fmt::format("GetMessage returned {} messages", postedHandled()));
    return 0;
}

void GtkWindowLayer::onQuit() {
    g_signal_handlers_disconnect_by_data(gtk_settings_get_default(), this);
    g_signal_handlers_disconnect_by_data(gdk_screen_get_default(), this);
    logInfo("WM_DESTROY for primary window");
    gtk_widget_destroy(gPrimaryWindow);
    gPrimaryWindow = nullptr;
    logInfo("WM_DESTROY for setup window");
    gtk_widget_destroy(gSetupWindow);
    gSetupWindow = nullptr;
    logInfo("WM_DESTROY for guide window");
    gtk_widget_destroy(gGuideWindow);
    gGuideWindow = nullptr;
    gScreenGuideLabels.clear();
    gtk_main_quit();
}

void GtkWindowLayer::onUpdateMicrophone(WindowMicrophoneState state) {
    gMicrophoneState = state;
    updateButtonImages(true);
}

void GtkWindowLayer::onUpdateMicrophoneThreshold(int threshold) {
    gMicrophoneThreshold = threshold;
    gtk_widget_queue_draw(gMicrophoneLevelControl);
}

void GtkWindowLayer::onUpdateMicrophoneLevel(int amplitude, bool isUtterance) {
    gMicrophoneLevel = amplitude;
    gMicrophoneIsUtterance = isUtterance;
    gtk_widget_queue_draw(gMicrophoneLevelControl);
}

void GtkWindowLayer::onUpdateActiveModes(const std::string& text) {
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(gModeEdit)), text.c_str(), -1);
}

void GtkWindowLayer::onAppendHistory(const std::string& text) {
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(gHistoryEdit));
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(buffer, &end);
    // Inserting at an iterator leaves the selection alone.
    gtk_text_buffer_insert(buffer, &end, text.c_str(), -1);
    if (gtk_widget_has_focus(gHistoryEdit)) {
        logInfo("History has focus");
        return;
    }
    scrollToEnd(gHistoryEdit);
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

void GtkWindowLayer::onOpenSetup(int threshold, int gap, const std::string& message) {
    resizeSetupWindow();
    gtk_widget_show_all(gSetupWindow);
    gtk_window_present(GTK_WINDOW(gSetupWindow));
    gtk_entry_set_text(GTK_ENTRY(gSetupThresholdEdit), std::to_string(threshold).c_str());
    gtk_entry_set_text(GTK_ENTRY(gSetupGapEdit), std::to_string(gap).c_str());
    gtk_label_set_text(GTK_LABEL(gSetupStatusBar), message.c_str());
}

void GtkWindowLayer::onOpenGuide(WindowGuideType type, const GuideRect& rectangle) {
    gGuideType = type;
    gGuideRectangle = rectangle;
    updateGuideShape();
    showOnTop(gGuideWindow);
}

void GtkWindowLayer::onOpenScreenGuide(std::vector<ScreenLabel> labels) {
    gGuideType = GUIDE_TYPE_SCREEN;
    gScreenGuideLabels = std::move(labels);
    updateGuideShape();
    showOnTop(gGuideWindow);
}

void GtkWindowLayer::onUpdateGuide(WindowGuideType type, const GuideRect& rectangle) {
    gGuideType = type;
    gGuideRectangle = rectangle;
    updateGuideShape();
    gtk_widget_queue_draw(gGuideWindow);
}

void GtkWindowLayer::onCloseGuide() {
    gGuideType = GUIDE_TYPE_UNSPECIFIED;
    gtk_widget_hide(gGuideWindow);
    // The hide must reach the X server before anyone clicks where the overlay was.
    gdk_display_sync(gdk_display_get_default());
    gScreenGuideLabels.clear();
    gGuideDrawing = {};
}

std::unique_ptr<WindowLayer> makeWindowLayer(WindowCallbacks& callbacks) {
    return std::make_unique<GtkWindowLayer>(callbacks);
}

}  // namespace voxmere::ui
