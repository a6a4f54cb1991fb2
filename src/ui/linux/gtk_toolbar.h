#pragma once
// The toolbar: a dock window across the top of the primary monitor that reserves its height
// (a strut), with the microphone button, the level meter, the mode and history panes and the
// close and help buttons.

#include <gtk/gtk.h>

#include <string>

#include "ui/linux/gtk_widgets.h"
#include "ui/linux/gtk_window_layer.h"

namespace voxmere::ui::gtk {

class Toolbar {
public:
    explicit Toolbar(GtkWindowLayer& layer) : layer_(layer) {}

    // The five button images at the geometry's sizes.
    bool loadImages();
    void updateButtonImages(bool microphoneOnly);
    // The window and its controls; it shows a second later.
    void create();
    // After a change of the display: size, place and controls from the new geometry.
    void relayout();
    void destroy();

    void updateMicrophone(WindowMicrophoneState state);
    void updateMicrophoneThreshold(int threshold);
    void updateMicrophoneLevel(int amplitude, bool isUtterance);
    void updateActiveModes(const std::string& text);
    void appendHistory(const std::string& text);
    WindowMicrophoneState microphoneState() const { return microphoneState_; }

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
    WindowMicrophoneState microphoneState_ = MICROPHONE_STATE_UNSPECIFIED;
    int microphoneThreshold_ = 0;
    int microphoneLevelValue_ = 0;
    bool microphoneIsUtterance_ = false;
    int strutHeight_ = 0;
};

}  // namespace voxmere::ui::gtk
