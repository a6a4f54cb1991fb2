#pragma once
// The X11 window layer, built on GTK 3: a docked toolbar, the setup window and a click-through
// guide overlay, all run by one GTK main loop on the window thread.

#include <gtk/gtk.h>

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "ui/geometry.h"
#include "ui/guide_drawing.h"
#include "ui/window_layer.h"

namespace voxmere::ui {

class GtkWindowLayer : public WindowLayer {
public:
    explicit GtkWindowLayer(WindowCallbacks& callbacks);
    ~GtkWindowLayer() override;

    std::string name() const override { return "X11"; }
    int initialize(int wantWindowHeight, int wantLabelHeight) override;
    int runMessageLoop() override;

    void quit() override;
    void updateMicrophone(WindowMicrophoneState state) override;
    void updateMicrophoneThreshold(int threshold) override;
    void updateMicrophoneLevel(int amplitude, int isUtterance) override;
    void updateActiveModes(std::string text) override;
    void appendHistory(std::string text) override;
    void openMessageBox(std::string title, std::string message) override;
    void openSetup(int threshold, int gap, std::string message) override;
    void pressKey() override;
    void openGuideWindow(WindowGuideType type, int x, int y, int width, int height) override;
    void openScreenGuideWindow(std::vector<ScreenLabel> labels) override;
    void updateGuideWindow(WindowGuideType type, int x, int y, int width, int height) override;
    void closeGuideWindow() override;

    // Window-thread state, public for the signal handlers of the three windows.
    WindowCallbacks& callbacks;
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
    int gMicrophoneIsUtterance = 0;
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

    void logInfo(const std::string& line);
    void updateGeometry();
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
    void drainPosted();

    // Queues work for the window thread; dropped (and so released) once the loop has ended.
    void post(std::function<void()> work);

private:
    void createPrimaryWindow();
    void createSetupWindow();
    void createGuideWindow();
    void getMonitorInfo();
    void handleQuit();

    std::mutex postMutex_;
    std::deque<std::function<void()>> posted_;
    bool accepting_ = false;
    bool scheduled_ = false;
    // Posted work handled by the loop (window thread only).
    long handled_ = 0;

    std::mutex keyMutex_;
    void* keyDisplay_ = nullptr;
};

}  // namespace voxmere::ui
