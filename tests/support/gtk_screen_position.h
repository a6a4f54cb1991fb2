#pragma once
// Where a GTK widget's top-left corner is on the screen; call it on the window thread.

#include <gtk/gtk.h>

#include <utility>

namespace voxmere::support {

inline std::pair<int, int> screenPosition(GtkWidget* widget) {
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    int x = 0;
    int y = 0;
    gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y);
    int originX = 0;
    int originY = 0;
    gdk_window_get_origin(gtk_widget_get_window(top), &originX, &originY);
    return {originX + x, originY + y};
}

}  // namespace voxmere::support
