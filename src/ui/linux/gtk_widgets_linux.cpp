/*
 * Styles single widgets and positions children of a fixed container for the GTK windows.
 */
#include "ui/linux/gtk_widgets.h"

#include <algorithm>

namespace voxmere::ui::gtk {

void applyCss(GtkWidget* widget, const std::string& css) {
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The style context keeps its own reference to the provider.
    g_object_unref(provider);
}

void place(GtkWidget* fixed, GtkWidget* child, const ControlRectangle& r) {
    // Sizes of 0 or less become 1, because GTK reads -1 as no request.
    gtk_widget_set_size_request(child, std::max(r.w, 1), std::max(r.h, 1));
    if (gtk_widget_get_parent(child) == fixed) {
        gtk_fixed_move(GTK_FIXED(fixed), child, r.x, r.y);
    } else {
        gtk_fixed_put(GTK_FIXED(fixed), child, r.x, r.y);
    }
}

}  // namespace voxmere::ui::gtk
