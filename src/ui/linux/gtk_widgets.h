#pragma once
// Small helpers the GTK windows share.

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "ui/geometry.h"

namespace voxmere::ui::gtk {

// A reference to a toolkit object, released with it.
struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using PixbufRef = std::unique_ptr<GdkPixbuf, ObjectUnref>;
using CursorRef = std::unique_ptr<GdkCursor, ObjectUnref>;

void applyCss(GtkWidget* widget, const std::string& css);
// Puts a child of a fixed container at the rectangle, or moves it there.
void place(GtkWidget* fixed, GtkWidget* child, const ControlRectangle& r);

}  // namespace voxmere::ui::gtk
