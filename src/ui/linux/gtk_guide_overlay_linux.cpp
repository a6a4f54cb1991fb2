#include "ui/linux/gtk_guide_overlay.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace voxmere::ui::gtk {
namespace {

gboolean onDraw(GtkWidget*, cairo_t* cr, gpointer data) {
    static_cast<GuideOverlay*>(data)->draw(cr);
    return TRUE;
}

// An override-redirect window has no always-on-top layer: a window manager that raises its
// docks or frames later covers the guide. Whenever anything covers it, it goes back on top.
gboolean onVisibility(GtkWidget* widget, GdkEventVisibility* event, gpointer) {
    if (event->state != GDK_VISIBILITY_UNOBSCURED && gtk_widget_get_visible(widget)) {
        gdk_window_raise(gtk_widget_get_window(widget));
    }
    return FALSE;
}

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

void GuideOverlay::create() {
    const GtkDisplay& d = layer_.display();
    // Override-redirect, so no window manager frames it (a frame would take the clicks).
    window_ = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_set_title(GTK_WINDOW(window_), "Voxmere Voice Guide");
    gtk_widget_set_name(window_, "voxmereGuide");
    gtk_window_set_default_size(GTK_WINDOW(window_), d.screenWidth, d.screenHeight);
    gtk_widget_set_size_request(window_, d.screenWidth, d.screenHeight);
    gtk_window_move(GTK_WINDOW(window_), d.originX, d.originY);
    gtk_window_set_keep_above(GTK_WINDOW(window_), TRUE);
    gtk_widget_set_app_paintable(window_, TRUE);
    g_signal_connect(window_, "draw", G_CALLBACK(onDraw), this);
    gtk_widget_add_events(window_, GDK_VISIBILITY_NOTIFY_MASK);
    g_signal_connect(window_, "visibility-notify-event", G_CALLBACK(onVisibility), this);
    layer_.logInfo("WM_CREATE for guide window");
}

void GuideOverlay::destroy() {
    gtk_widget_destroy(window_);
    window_ = nullptr;
}

PangoFontDescription* GuideOverlay::labelFont() const {
    PangoFontDescription* font = pango_font_description_from_string("Roboto, Sans Bold");
    pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
    // The label height is the text's cell height; the font's em is about four fifths of it.
    const int cell = adjustForDPI(layer_.display().labelHeight, layer_.display().dpi);
    pango_font_description_set_absolute_size(font, cell * 0.8 * PANGO_SCALE);
    return font;
}

GuideDrawing GuideOverlay::currentDrawing() const {
    const GtkDisplay& d = layer_.display();
    PangoFontDescription* font = labelFont();
    const MeasureLabel measure = [&](const std::string& text) { return pixelSize(labelLayout(window_, font, text)); };
    const GuideModel& guide = layer_.guideModel();
    GuideDrawing drawing = drawGuide(guide.type(), guide.rectangle(), guide.labels(),
                                     GuideScreen{d.screenWidth, d.screenHeight, d.dpi, d.labelHeight}, measure);
    pango_font_description_free(font);
    return drawing;
}

void GuideOverlay::draw(cairo_t* cr) {
    layer_.logInfo("WM_PAINT for guide window");
    if (!layer_.guideModel().shown()) return;
    for (const GuideLine& line : drawing_.lines) {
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
    for (const GuideLabel& label : drawing_.labels) {
        const LabelLayout layout = labelLayout(window_, font, label.text);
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

void GuideOverlay::updateShape() {
    // Laid out once per change of the guide; every repaint draws the same.
    drawing_ = currentDrawing();
    // Only the lines and label boxes exist on screen; no part of the overlay takes input, so
    // every click reaches the window below.
    cairo_region_t* shape = cairo_region_create();
    for (const GuideLine& line : drawing_.lines) {
        for (const GuideStroke& stroke : strokesOf(line)) {
            const GdkRectangle r = strokeRectangle(stroke);
            cairo_region_union_rectangle(shape, &r);
        }
    }
    PangoFontDescription* font = labelFont();
    for (const GuideLabel& label : drawing_.labels) {
        const LabelSize size = pixelSize(labelLayout(window_, font, label.text));
        const cairo_rectangle_int_t r{label.x, label.y, size.w, size.h};
        cairo_region_union_rectangle(shape, &r);
    }
    pango_font_description_free(font);
    gtk_widget_shape_combine_region(window_, shape);
    cairo_region_destroy(shape);
    cairo_region_t* noInput = cairo_region_create();
    gtk_widget_input_shape_combine_region(window_, noInput);
    cairo_region_destroy(noInput);
}

// Shows the window above the others and has it drawn again.
void GuideOverlay::showOnTop() {
    gtk_widget_show(window_);
    gdk_window_raise(gtk_widget_get_window(window_));
    gtk_widget_queue_draw(window_);
}

void GuideOverlay::showGuide(const GuideModel&, bool opened) {
    updateShape();
    if (opened) {
        showOnTop();
    } else {
        gtk_widget_queue_draw(window_);
    }
}

void GuideOverlay::hideGuide() {
    gtk_widget_hide(window_);
    // The hide must reach the X server before anyone clicks where the overlay was.
    gdk_display_sync(gdk_display_get_default());
    drawing_ = {};
}

void GuideOverlay::relayout() {
    const GtkDisplay& d = layer_.display();
    gtk_widget_set_size_request(window_, d.screenWidth, d.screenHeight);
    gtk_window_resize(GTK_WINDOW(window_), d.screenWidth, d.screenHeight);
    gtk_window_move(GTK_WINDOW(window_), d.originX, d.originY);
    if (layer_.guideModel().shown()) {
        updateShape();
        gtk_widget_queue_draw(window_);
    }
}

}  // namespace voxmere::ui::gtk
