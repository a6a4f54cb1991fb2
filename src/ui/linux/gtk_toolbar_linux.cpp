/*
 * Builds the dock window, reserves its strip of the screen and keeps its images, level meter and
 * text panes up to date. loadImages() should run before create(), which already puts the images on
 * the buttons. create() realizes the window without showing it, sets its X properties, and leaves
 * the showing to a one-second timer. From then on, size allocations correct the reserved height,
 * presses go straight to the layer's callbacks, and drawing reads the layer's toolbar model at
 * paint time.
 */
#include "ui/linux/gtk_toolbar.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <vector>

#include <fmt/format.h>
#include <stb_image.h>

namespace voxmere::ui::gtk {
namespace {

// The level meter is the pointer's way to the setup window; nothing else shows it.
const char* const MicrophoneLevelTooltip = "Microphone level \u2014 click to open the setup window";

Toolbar& toolbarOf(gpointer data) { return *static_cast<Toolbar*>(data); }

// A BMP written by the UI service, loaded at w × h.
PixbufRef loadImage(const char* path, int w, int h, GtkWindowLayer& layer) {
    int width = 0;
    int height = 0;
    int channels = 0;
    // The last argument forces four channels, so the data is RGBA whatever the file holds; the
    // size and row stride below rely on that rather than on channels.
    stbi_uc* data = stbi_load(path, &width, &height, &channels, 4);
    if (!data) {
        layer.logInfo(fmt::format("Could not load image {}", path));
        return nullptr;
    }
    // g_bytes_new copies the pixels, so the decoder's buffer can be freed at once. The pixbuf then
    // takes its own reference to the bytes, which allows the unref below.
    GBytes* bytes = g_bytes_new(data, static_cast<gsize>(width) * height * 4);
    stbi_image_free(data);
    PixbufRef loaded(gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, width, height, width * 4));
    g_bytes_unref(bytes);
    if (width == w && height == h) return loaded;
    // Scaling needs a positive size, so a geometry of 0 still gives a one-pixel image. The
    // unscaled pixbuf is released on return.
    return PixbufRef(gdk_pixbuf_scale_simple(loaded.get(), std::max(w, 1), std::max(h, 1), GDK_INTERP_BILINEAR));
}

// A toolbar control acts on a press of the first mouse button: it logs the press and calls back.
struct ControlPress {
    const char* log;
    void (WindowCallbacks::*callback)();
};
// These have static storage so that each can be a template argument of onControlPress: every
// control gets its own handler function, and the user data stays free for the layer.
constexpr ControlPress MicrophoneButtonPress{"microphone button clicked", &WindowCallbacks::goUserClickMicrophoneButton};
constexpr ControlPress CloseButtonPress{"close button clicked", &WindowCallbacks::goUserShutdown};
constexpr ControlPress HelpButtonPress{"help button clicked", &WindowCallbacks::goOpenHelp};
constexpr ControlPress LevelPress{"microphone level clicked", &WindowCallbacks::goUserClickMicrophoneLevel};

template <const ControlPress& Press>
gboolean onControlPress(GtkWidget*, GdkEventButton* event, gpointer data) {
    // A double click arrives as two plain presses plus a GDK_2BUTTON_PRESS event. Refusing the
    // latter makes it count as two clicks, not three.
    if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return FALSE;
    GtkWindowLayer& layer = *static_cast<GtkWindowLayer*>(data);
    layer.logInfo(Press.log);
    (layer.callbacks().*Press.callback)();
    return TRUE;
}

GtkWidget* createImageButton(GtkWindowLayer& layer, int id, GtkWidget** image, GCallback onPress) {
    // A GtkImage has no window of its own to receive button events, so an event box around it
    // takes the presses.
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
    // The largest useful value is the upper bound less the visible page: with 500 pixels of text
    // and a page of 120 the pane scrolls to 380. Text shorter than the pane ends up at 0.
    gtk_adjustment_set_value(a, gtk_adjustment_get_upper(a) - gtk_adjustment_get_page_size(a));
}

// Returns the text view, which takes the text and margins, and hands back the scrolled window
// around it through scroll. That outer widget is the one to place in the toolbar.
GtkWidget* createRichEdit(int textPadding, GtkWidget** scroll) {
    GtkWidget* view = gtk_text_view_new();
    gtk_text_view_set_editable(GTK_TEXT_VIEW(view), FALSE);
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_WORD_CHAR);
    gtk_text_view_set_left_margin(GTK_TEXT_VIEW(view), textPadding);
    gtk_text_view_set_right_margin(GTK_TEXT_VIEW(view), textPadding);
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
    // A sample line in the view's own font gives the line height; the measured width is not used.
    PangoLayout* layout = gtk_widget_create_pango_layout(view, "Xg");
    int width = 0;
    int lineHeight = 0;
    pango_layout_get_pixel_size(layout, &width, &lineHeight);
    g_object_unref(layout);
    gtk_text_view_set_bottom_margin(GTK_TEXT_VIEW(view), wholeLineBottomMargin(paneHeight, padding, lineHeight));
}

void fillRectangle(cairo_t* cr, double x, double y, double w, double h, double r, double g, double b) {
    // Cairo takes colour parts from 0 to 1, so 147 becomes about 0.58.
    cairo_set_source_rgb(cr, r / 255.0, g / 255.0, b / 255.0);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
}

gboolean onLevelDraw(GtkWidget* widget, cairo_t* cr, gpointer data) {
    toolbarOf(data).drawLevel(widget, cr);
    return TRUE;
}

void onHistoryExtentChanged(GtkAdjustment*, gpointer data) { toolbarOf(data).followHistoryEnd(); }

void onRealized(GtkWidget* widget, gpointer data) { toolbarOf(data).setHandCursor(widget); }

gboolean onDelete(GtkWidget*, GdkEvent*, gpointer data) {
    // Only the close button ends the program.
    static_cast<GtkWindowLayer*>(data)->logInfo("WM_CLOSE for primary window");
    return TRUE;
}

void onSizeAllocate(GtkWidget*, GdkRectangle* allocation, gpointer data) {
    toolbarOf(data).onSizeAllocated(allocation->height);
}

gboolean onShowTimer(gpointer data) {
    toolbarOf(data).show();
    // Removing the source makes the timer fire once.
    return G_SOURCE_REMOVE;
}

}  // namespace

bool Toolbar::loadImages() {
    // All five images are tried even after one fails, so the log names each one that is missing
    // before the result turns false.
    const int full = layer_.display().primary.fullControl;
    const int half = layer_.display().primary.halfControl;
    microphoneOnImage_ = loadImage("images/microphone-on.bmp", full, full, layer_);
    microphoneOffImage_ = loadImage("images/microphone-off.bmp", full, full, layer_);
    microphonePauseImage_ = loadImage("images/microphone-pause.bmp", full, full, layer_);
    closeBitmap_ = loadImage("images/close.bmp", half, half, layer_);
    helpBitmap_ = loadImage("images/help.bmp", half, half, layer_);
    return microphoneOnImage_ && microphoneOffImage_ && microphonePauseImage_ && closeBitmap_ && helpBitmap_;
}

void Toolbar::showMicrophone(MicrophoneImage image) {
    // Lets the model report a microphone state before create() has made the image widget;
    // updateButtonImages() catches up there.
    if (!microphoneImage_) return;
    GdkPixbuf* pixbuf = nullptr;
    switch (image) {
        case MicrophoneImage::On: pixbuf = microphoneOnImage_.get(); break;
        case MicrophoneImage::Off: pixbuf = microphoneOffImage_.get(); break;
        case MicrophoneImage::Pause: pixbuf = microphonePauseImage_.get(); break;
    }
    // An image that failed to load leaves the previous one in place.
    if (pixbuf) gtk_image_set_from_pixbuf(GTK_IMAGE(microphoneImage_), pixbuf);
}

// relayout() does not touch the images, so buttons of a new size need loadImages() and then this
// call.
void Toolbar::updateButtonImages() {
    showMicrophone(layer_.toolbarModel().image());
    if (closeImage_) gtk_image_set_from_pixbuf(GTK_IMAGE(closeImage_), closeBitmap_.get());
    if (helpImage_) gtk_image_set_from_pixbuf(GTK_IMAGE(helpImage_), helpBitmap_.get());
}

void Toolbar::placeControls() {
    const PrimaryWindowGeometry& g = layer_.display().primary;
    place(fixed_, microphoneButton_, g.microphoneButton);
    place(fixed_, microphoneLevel_, g.microphoneLevel);
    // The panes are placed by their scrolled windows, while the margins below go to the text views
    // inside, computed from the same pane heights.
    place(fixed_, modeScroll_, g.modeEdit);
    place(fixed_, historyScroll_, g.historyEdit);
    fitWholeLines(modeEdit_, g.modeEdit.h, g.textPadding);
    fitWholeLines(historyEdit_, g.historyEdit.h, g.textPadding);
    place(fixed_, closeButton_, g.closeButton);
    place(fixed_, helpButton_, g.helpButton);
}

void Toolbar::setStrut(int height) {
    GdkWindow* window = gtk_widget_get_window(window_);
    // The properties belong to the X window, which exists only once the widget is realized.
    // strutHeight_ stays as it was when there is nothing to set.
    if (!window) return;
    strutHeight_ = height;
    // Struts count from the edges of the whole X screen; the range says which monitor's top it is.
    const GtkDisplay& d = layer_.display();
    // A monitor 2560 wide at x = 1920, y = 200 with a toolbar height of 60 gives left 1920, right
    // 4480 and bottom 260. The range below is inclusive, hence right - 1 = 4479.
    const int left = d.originX;
    const int right = d.originX + d.screenWidth;
    const int bottom = d.originY + height;
    // Items of a 32-bit property are passed as C longs, even where a long has 64 bits, so the
    // array must be of gulong. Index 2 is the top strut, and 8 and 9 are its horizontal range.
    const gulong strut[12] = {0, 0, static_cast<gulong>(bottom), 0, 0, 0, 0, 0,
                              static_cast<gulong>(left), static_cast<gulong>(right - 1), 0, 0};
    gdk_property_change(window, gdk_atom_intern_static_string("_NET_WM_STRUT_PARTIAL"),
                        gdk_atom_intern_static_string("CARDINAL"), 32, GDK_PROP_MODE_REPLACE,
                        reinterpret_cast<const guchar*>(strut), 12);
    // The older property has no ranges and consists of the same first four values, for window
    // managers that do not read the partial one.
    gdk_property_change(window, gdk_atom_intern_static_string("_NET_WM_STRUT"),
                        gdk_atom_intern_static_string("CARDINAL"), 32, GDK_PROP_MODE_REPLACE,
                        reinterpret_cast<const guchar*>(strut), 4);
    // On every desktop, not only the current one.
    const gulong allDesktops[1] = {0xFFFFFFFFul};
    gdk_property_change(window, gdk_atom_intern_static_string("_NET_WM_DESKTOP"),
                        gdk_atom_intern_static_string("CARDINAL"), 32, GDK_PROP_MODE_REPLACE,
                        reinterpret_cast<const guchar*>(allDesktops), 1);
    layer_.logInfo(fmt::format("Appbar moving to left={}, top={}, right={}, bottom={}", left, d.originY, right, bottom));
}

void Toolbar::create() {
    const PrimaryWindowGeometry& g = layer_.display().primary;
    // Has to exist before the window is realized below, because the realize handlers then set this
    // cursor on the controls.
    handCursor_.reset(gdk_cursor_new_for_display(gdk_display_get_default(), GDK_HAND2));
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), "Voxmere Voice");
    gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_DOCK);
    gtk_window_set_decorated(GTK_WINDOW(window_), FALSE);
    gtk_window_set_keep_above(GTK_WINDOW(window_), TRUE);
    // The keyboard stays with the user's window: spoken keys and text go there, also after a
    // click on the toolbar.
    gtk_window_set_accept_focus(GTK_WINDOW(window_), FALSE);
    gtk_window_set_focus_on_map(GTK_WINDOW(window_), FALSE);
    gtk_window_stick(GTK_WINDOW(window_));
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window_), TRUE);
    gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(window_), g.window.w, g.window.h);
    // A window that is not resizable takes its size from the request, so the default size alone
    // would not hold it.
    gtk_widget_set_size_request(window_, g.window.w, g.window.h);
    gtk_window_move(GTK_WINDOW(window_), g.window.x, g.window.y);
    GError* iconError = nullptr;
    // A missing icon is only logged and the toolbar still comes up. The error object belongs to
    // the caller and must be freed.
    if (!gtk_window_set_icon_from_file(GTK_WINDOW(window_), "images/icon.ico", &iconError)) {
        layer_.logInfo(fmt::format("Could not load icon images/icon.ico: {}", iconError ? iconError->message : ""));
        if (iconError) g_error_free(iconError);
    }
    gtk_widget_set_name(window_, "voxmereToolbar");
    g_signal_connect(window_, "delete-event", G_CALLBACK(onDelete), &layer_);
    g_signal_connect(window_, "size-allocate", G_CALLBACK(onSizeAllocate), this);

    fixed_ = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(window_), fixed_);

    microphoneButton_ =
        createImageButton(layer_, 100, &microphoneImage_, G_CALLBACK(onControlPress<MicrophoneButtonPress>));
    microphoneLevel_ = gtk_drawing_area_new();
    gtk_widget_set_name(microphoneLevel_, "microphoneLevel");
    // A drawing area does not ask for button presses by default; without this mask the press
    // handler below would not be called.
    gtk_widget_add_events(microphoneLevel_, GDK_BUTTON_PRESS_MASK);
    g_signal_connect(microphoneLevel_, "draw", G_CALLBACK(onLevelDraw), this);
    g_signal_connect(microphoneLevel_, "button-press-event", G_CALLBACK(onControlPress<LevelPress>), &layer_);
    gtk_widget_set_tooltip_text(microphoneLevel_, MicrophoneLevelTooltip);
    modeEdit_ = createRichEdit(g.textPadding, &modeScroll_);
    gtk_widget_set_name(modeEdit_, "modeEdit");
    historyEdit_ = createRichEdit(g.textPadding, &historyScroll_);
    gtk_widget_set_name(historyEdit_, "historyEdit");
    // Connected after createRichEdit(), because putting the view into its scrolled window gives it
    // the adjustment that is watched here.
    g_signal_connect(gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(historyEdit_)), "changed",
                     G_CALLBACK(onHistoryExtentChanged), this);
    closeButton_ = createImageButton(layer_, 104, &closeImage_, G_CALLBACK(onControlPress<CloseButtonPress>));
    helpButton_ = createImageButton(layer_, 105, &helpImage_, G_CALLBACK(onControlPress<HelpButtonPress>));
    // The cursor can be set only on an existing GdkWindow, so it waits for realize. The text panes
    // are left out and keep their own cursor.
    for (GtkWidget* clickable : {microphoneButton_, microphoneLevel_, closeButton_, helpButton_}) {
        g_signal_connect_after(clickable, "realize", G_CALLBACK(onRealized), this);
    }
    placeControls();
    updateButtonImages();
    gtk_widget_show_all(fixed_);
    // Creates the X window without mapping it, so that the two calls below can set its properties
    // before the window manager first sees it shown.
    gtk_widget_realize(window_);
    refuseFocusOffers();
    setStrut(g.window.h);

    // The timer holds a plain pointer to the toolbar, so the object must outlive it; destroying
    // just the window is covered by the check in show().
    g_timeout_add(1000, onShowTimer, this);
    layer_.logInfo("set timer to show primary window");
}

// The toolkit always lists WM_TAKE_FOCUS among the window's protocols, which makes a window
// manager offer it the focus on a click even with the input hint off; without it the toolbar
// takes no input, as the hint says.
void Toolbar::refuseFocusOffers() {
    GdkWindow* window = gtk_widget_get_window(window_);
    Display* display = GDK_WINDOW_XDISPLAY(window);
    const Window xid = GDK_WINDOW_XID(window);
    const Atom takeFocus = XInternAtom(display, "WM_TAKE_FOCUS", False);
    Atom* protocols = nullptr;
    int count = 0;
    // A result of zero means the list could not be read, and the protocols then stay as they are.
    if (!XGetWMProtocols(display, xid, &protocols, &count)) return;
    std::vector<Atom> kept;
    for (int i = 0; i < count; ++i) {
        // Copies everything but the focus offer: WM_DELETE_WINDOW, WM_TAKE_FOCUS and _NET_WM_PING
        // become the first and the last. XSetWMProtocols replaces the whole list, so the others
        // have to be written back.
        if (protocols[i] != takeFocus) kept.push_back(protocols[i]);
    }
    XFree(protocols);
    XSetWMProtocols(display, xid, kept.data(), static_cast<int>(kept.size()));
}

void Toolbar::relayout() {
    const PrimaryWindowGeometry& g = layer_.display().primary;
    // The request must change along with the resize, as the old one would hold the window at its
    // former size.
    gtk_widget_set_size_request(window_, g.window.w, g.window.h);
    gtk_window_resize(GTK_WINDOW(window_), g.window.w, g.window.h);
    gtk_window_move(GTK_WINDOW(window_), g.window.x, g.window.y);
    placeControls();
    // The reserved strip moves with the monitor now; the size allocation reserves the new
    // height once the window manager has given it.
    setStrut(strutHeight_);
}

void Toolbar::destroy() {
    gtk_widget_destroy(window_);
    // The null pointer tells show() that there is no window left if its timer fires later.
    window_ = nullptr;
}

void Toolbar::show() {
    layer_.logInfo("WM_TIMER for primary window show");
    if (window_) gtk_widget_show_all(window_);
}

void Toolbar::onSizeAllocated(int height) {
    // Allocations repeat often, and only a new height needs new properties. If 60 was asked for
    // and 64 given, the strut is set to 64 once, and further allocations of 64 do nothing.
    if (height != strutHeight_) {
        layer_.logInfo(fmt::format("WM_SIZE for primary window, width={}", layer_.display().primary.window.w));
        // The window manager may give a different height than asked for: reserve what we got.
        setStrut(height);
    }
}

// The history grows as its new lines are laid out, often after they were appended: it follows
// its end then too, unless the user is working in it.
void Toolbar::followHistoryEnd() {
    if (!gtk_widget_has_focus(historyEdit_)) scrollToEnd(historyEdit_);
}

void Toolbar::drawLevel(GtkWidget* widget, cairo_t* cr) const {
    const int w = gtk_widget_get_allocated_width(widget);
    const int b = gtk_widget_get_allocated_height(widget);
    // The bar's coordinates are computed for the size allocated right now, so they fit the area
    // even just after a relayout.
    const LevelBar bar = layer_.toolbarModel().levelBar(w, b);
    fillRectangle(cr, 0, 0, w, b, 230, 230, 230);
    fillRectangle(cr, 0, bar.markTop, w, bar.markBottom - bar.markTop, 30, 30, 30);
    // Painted last so that it lies over the background and the mark. Without a bar just those two
    // remain; during an utterance the bar is green, otherwise grey.
    if (bar.bar) {
        if (bar.utterance) {
            fillRectangle(cr, bar.barLeft, bar.barTop, bar.barRight - bar.barLeft, bar.barBottom - bar.barTop, 147, 196, 125);
        } else {
            fillRectangle(cr, bar.barLeft, bar.barTop, bar.barRight - bar.barLeft, bar.barBottom - bar.barTop, 77, 77, 77);
        }
    }
}

void Toolbar::setHandCursor(GtkWidget* widget) const {
    GdkWindow* window = gtk_widget_get_window(widget);
    if (window) gdk_window_set_cursor(window, handCursor_.get());
}

int Toolbar::levelWidth() const { return gtk_widget_get_allocated_width(microphoneLevel_); }

int Toolbar::levelHeight() const { return gtk_widget_get_allocated_height(microphoneLevel_); }

// Only asks for a repaint. drawLevel() reads the model when GTK gets to it, so several requests in
// a row may end in one paint of the latest level.
void Toolbar::redrawLevel() { gtk_widget_queue_draw(microphoneLevel_); }

void Toolbar::showModes(const std::string& text) {
    // Replaces the whole text, unlike the history, which grows.
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(modeEdit_)), text.c_str(), -1);
}

// The text goes in as given, so any line break must already be part of it.
void Toolbar::appendHistory(const std::string& text) {
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(historyEdit_));
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(buffer, &end);
    // Inserting at an iterator leaves the selection alone.
    gtk_text_buffer_insert(buffer, &end, text.c_str(), -1);
    // While the history has the focus its scroll position is left alone, so new text does not pull
    // the user away from what is being read or selected.
    if (gtk_widget_has_focus(historyEdit_)) {
        layer_.logInfo("History has focus");
        return;
    }
    // Uses the extent known so far; lines not yet laid out are caught up by followHistoryEnd()
    // when the extent changes.
    scrollToEnd(historyEdit_);
}

}  // namespace voxmere::ui::gtk
