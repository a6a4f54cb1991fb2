#pragma once
// The toolbar: a dock window across the top of the primary monitor that reserves its height
// (a strut), with the microphone button, the level meter, the mode and history panes and the
// close and help buttons.

#include <gtk/gtk.h>

#include <string>

#include "ui/linux/gtk_widgets.h"
#include "ui/linux/gtk_window_layer.h"
#include "ui/window_views.h"

namespace voxmere::ui::gtk {

class Toolbar final : public ToolbarView {
public:
    explicit Toolbar(GtkWindowLayer& layer) : layer_(layer) {}

    // The five button images at the geometry's sizes.
    bool loadImages();
    // All three buttons show their images, the microphone's as the model says.
    void updateButtonImages();
    // The window and its controls; it shows a second later.
    void create();
    // After a change of the display: size, place and controls from the new geometry.
    void relayout();
    void destroy();

    // ToolbarView.
    void showMicrophone(MicrophoneImage image) override;
    int levelWidth() const override;
    int levelHeight() const override;
    void redrawLevel() override;
    void showModes(const std::string& text) override;
    void appendHistory(const std::string& text) override;

    // For the toolkit's signals.
    void show();
    void onSizeAllocated(int height);
    void followHistoryEnd();
    void drawLevel(GtkWidget* widget, cairo_t* cr) const;
    void setHandCursor(GtkWidget* widget) const;

private:
    void placeControls();
    void setStrut(int height);
    void refuseFocusOffers();

    GtkWindowLayer& layer_;
    GtkWidget* window_ = nullptr;
    GtkWidget* fixed_ = nullptr;
    GtkWidget* microphoneButton_ = nullptr;
    GtkWidget* microphoneImage_ = nullptr;
    GtkWidget* microphoneLevel_ = nullptr;
    GtkWidget* modeEdit_ = nullptr;
    GtkWidget* modeScroll_ = nullptr;
    GtkWidget* historyEdit_ = nullptr;
    GtkWidget* historyScroll_ = nullptr;
    GtkWidget* closeButton_ = nullptr;
    GtkWidget* closeImage_ = nullptr;
    GtkWidget* helpButton_ = nullptr;
    GtkWidget* helpImage_ = nullptr;
    PixbufRef microphoneOnImage_;
    PixbufRef microphoneOffImage_;
    PixbufRef microphonePauseImage_;
    PixbufRef closeBitmap_;
    PixbufRef helpBitmap_;
    CursorRef handCursor_;
    int strutHeight_ = 0;
};

}  // namespace voxmere::ui::gtk
