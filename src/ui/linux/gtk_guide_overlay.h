#pragma once
// The guide overlay: an override-redirect window over the primary monitor shaped to its lines and
// labels, so that every click reaches the windows below.

#include <gtk/gtk.h>

#include <vector>

#include "ui/guide_drawing.h"
#include "ui/linux/gtk_window_layer.h"
#include "ui/window_views.h"

namespace voxmere::ui::gtk {

class GuideOverlay final : public GuideView {
public:
    explicit GuideOverlay(GtkWindowLayer& layer) : layer_(layer) {}

    void create();
    // GuideView.
    void showGuide(const GuideModel& guide, bool opened) override;
    void hideGuide() override;
    // After a change of the display: covers the screen and lays the guide out again.
    void relayout();
    void destroy();
    const std::vector<GuideLabel>& shownLabels() const { return drawing_.labels; }

    // For the toolkit's signals.
    void draw(cairo_t* cr);

private:
    void showOnTop();
    void updateShape();
    GuideDrawing currentDrawing() const;
    PangoFontDescription* labelFont() const;

    GtkWindowLayer& layer_;
    GtkWidget* window_ = nullptr;
    GuideDrawing drawing_;  // what the overlay shows, laid out when the guide changes
};

}  // namespace voxmere::ui::gtk
