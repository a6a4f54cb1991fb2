#pragma once
// The setup window: the microphone threshold, the utterance gap and the start-at-login check box,
// saved with the answer in its status bar, and the About line; closing it only hides it.

#include <gtk/gtk.h>

#include <string>

#include "ui/linux/gtk_window_layer.h"
#include "ui/window_views.h"

namespace voxmere::ui::gtk {

class SetupWindow final : public SetupView {
public:
    explicit SetupWindow(GtkWindowLayer& layer) : layer_(layer) {}

    void create();
    // Size, place and fonts from the geometry.
    void relayout();
    // SetupView.
    void showSetup(const SetupModel& setup) override;
    void showStatus(const std::string& text) override;
    void hide();
    void destroy();

    // For the toolkit's signals.
    void save();

private:
    GtkWindowLayer& layer_;
    GtkWidget* window_ = nullptr;
    GtkWidget* fixed_ = nullptr;
    GtkWidget* instructions_ = nullptr;
    GtkWidget* thresholdLabel_ = nullptr;
    GtkWidget* thresholdEdit_ = nullptr;
    GtkWidget* gapLabel_ = nullptr;
    GtkWidget* gapEdit_ = nullptr;
    GtkWidget* saveButton_ = nullptr;
    GtkWidget* closeButton_ = nullptr;
    GtkWidget* startAtLoginBox_ = nullptr;
    GtkWidget* about_ = nullptr;
    GtkWidget* statusBar_ = nullptr;
};

}  // namespace voxmere::ui::gtk
