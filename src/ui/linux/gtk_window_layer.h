#pragma once
// The X11 window layer, built on GTK 3: a docked toolbar, the setup window and a click-through
// guide overlay, all run by one GTK main loop on the window thread.

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "ui/geometry.h"
#include "ui/guide_drawing.h"
#include "ui/window_bridge.h"

namespace voxmere::ui {

class GtkWindowLayer : public WindowBridge {
public:
    explicit GtkWindowLayer(WindowCallbacks& callbacks);

    std::string name() const override { return "X11"; }
    int initialize(int wantWindowHeight, int wantLabelHeight) override;
    int runMessageLoop() override;

    using WindowBridge::callbacks;
    using WindowBridge::logInfo;

    // Runs work on the window thread after everything posted before it (for tests).
    void runOnWindowThread(std::function<void()> work) { post(PostedMessage::UpdateMicrophoneLevel, std::move(work)); }

    // Window-thread state, public for the signal handlers of the three windows.
    PrimaryWindowGeometry gPrimaryGeometry;
    SetupWindowGeometry gSetupGeometry;
    int gScreenWidth = 0;
    int gScreenHeight = 0;
    int gPrimaryMonitorDPI = 0;
    int gLabelHeight = 10;

    // Toolbar.
    GtkWidget* gPrimaryWindow = nullptr;
    GtkWidget* gPrimaryFixed = nullptr;
    GtkWidget* gMicrophoneButton = nullptr;
    GtkWidget* gMicrophoneImage = nullptr;
    GtkWidget* gMicrophoneLevelControl = nullptr;
    GtkWidget* gModeScroll = nullptr;
    GtkWidget* gModeEdit = nullptr;
    GtkWidget* gHistoryScroll = nullptr;
    GtkWidget* gHistoryEdit = nullptr;
    GtkWidget* gCloseButton = nullptr;
    GtkWidget* gCloseImage = nullptr;
    GtkWidget* gHelpButton = nullptr;
    GtkWidget* gHelpImage = nullptr;
    GdkPixbuf* gMicrophoneOnImage = nullptr;
    GdkPixbuf* gMicrophoneOffImage = nullptr;
    GdkPixbuf* gMicrophonePauseImage = nullptr;
    GdkPixbuf* gCloseBitmap = nullptr;
    GdkPixbuf* gHelpBitmap = nullptr;
    GdkCursor* gCursorHand = nullptr;
    WindowMicrophoneState gMicrophoneState = MICROPHONE_STATE_UNSPECIFIED;
    int gMicrophoneThreshold = 0;
    int gMicrophoneLevel = 0;
    bool gMicrophoneIsUtterance = false;
    int gStrutHeight = 0;

    // Setup window.
    GtkWidget* gSetupWindow = nullptr;
    GtkWidget* gSetupFixed = nullptr;
    GtkWidget* gSetupInstructions = nullptr;
    GtkWidget* gSetupThresholdLabel = nullptr;
    GtkWidget* gSetupThresholdEdit = nullptr;
    GtkWidget* gSetupGapLabel = nullptr;
    GtkWidget* gSetupGapEdit = nullptr;
    GtkWidget* gSetupSaveButton = nullptr;
    GtkWidget* gSetupCloseButton = nullptr;
    GtkWidget* gSetupStatusBar = nullptr;

    // Guide overlay.
    GtkWidget* gGuideWindow = nullptr;
    WindowGuideType gGuideType = GUIDE_TYPE_UNSPECIFIED;
    GuideRect gGuideRectangle;
    std::vector<ScreenLabel> gScreenGuideLabels;
    GuideDrawing gGuideDrawing;  // what the overlay shows, laid out when the guide changes

    void updateGeometry();
    // After a change of the monitors, the screen size or the text resolution: everything laid
    // out again for the new display.
    void followDisplay();
    bool loadImages();
    void updateButtonImages(bool microphoneOnly);
    void resizePrimaryWindow();
    void setStrut(int height);
    void resizeSetupWindow();
    void onSetupSaveClick();
    void drawGuideWindow(cairo_t* cr);
    void updateGuideShape();
    GuideDrawing currentGuideDrawing() const;
    PangoFontDescription* labelFont() const;

private:
    void createPrimaryWindow();
    void createSetupWindow();
    void createGuideWindow();
    void getMonitorInfo();

    void onQuit() override;
    void onUpdateMicrophone(WindowMicrophoneState state) override;
    void onUpdateMicrophoneThreshold(int threshold) override;
    void onUpdateMicrophoneLevel(int amplitude, bool isUtterance) override;
    void onUpdateActiveModes(const std::string& text) override;
    void onAppendHistory(const std::string& text) override;
    void onOpenMessageBox(const std::string& title, const std::string& message) override;
    void onOpenSetup(int threshold, int gap, const std::string& message) override;
    void onOpenGuide(WindowGuideType type, const GuideRect& rectangle) override;
    void onOpenScreenGuide(std::vector<ScreenLabel> labels) override;
    void onUpdateGuide(WindowGuideType type, const GuideRect& rectangle) override;
    void onCloseGuide() override;
};

}  // namespace voxmere::ui
