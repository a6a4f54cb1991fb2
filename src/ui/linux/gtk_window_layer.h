#pragma once
// The X11 window layer, built on GTK 3: a docked toolbar, the setup window and a click-through
// guide overlay, all run by one GTK main loop on the window thread. Each window is its own part
// (gtk_toolbar.h, gtk_setup_window.h, gtk_guide_overlay.h) with its toolkit state kept private.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/geometry.h"
#include "ui/guide_drawing.h"
#include "ui/window_bridge.h"

namespace voxmere::ui {

namespace gtk {
class Toolbar;
class SetupWindow;
class GuideOverlay;
}  // namespace gtk

// What every window of the layer lays itself out by; window thread only.
struct GtkDisplay {
    // The primary monitor: its origin on the X screen, which need not be 0, 0, and its size.
    int originX = 0;
    int originY = 0;
    int screenWidth = 0;
    int screenHeight = 0;
    int dpi = DefaultDPI;
    int labelHeight = 10;
    PrimaryWindowGeometry primary;
    SetupWindowGeometry setup;
};

// What tests check beside the screen and the X server, read on the window thread.
struct GtkLayerView {
    SetupWindowGeometry setup;
    std::vector<GuideLabel> guideLabels;
};

class GtkWindowLayer : public WindowBridge {
public:
    explicit GtkWindowLayer(WindowCallbacks& callbacks);
    ~GtkWindowLayer() override;

    std::string name() const override { return "X11"; }
    int initialize(int wantWindowHeight, int wantLabelHeight) override;
    int runMessageLoop() override;

    // For tests, on the window thread.
    GtkLayerView view() const;

    // For the windows of the layer, on the window thread.
    using WindowBridge::callbacks;
    using WindowBridge::logInfo;
    const GtkDisplay& display() const { return display_; }
    // After a change of the monitors, the screen size or the text resolution: everything laid
    // out again for the new display.
    void followDisplay();
    // The toolkit's connection to the X server is lost: the toolkit is not called again (its
    // windows go with the process), and queued work is served without it until the quit. True
    // when the toolkit's loop is running, which the caller must then leave at once: toolkit code
    // that carried on could wait for ever for an answer from the server.
    bool abandonDisplay();

private:
    void updateGeometry();
    void getMonitorInfo();
    void serveWithoutDisplay();

    bool drawing() const override { return !displayLost_ && WindowBridge::drawing(); }
    void onQuit() override;
    void onOpenMessageBox(const std::string& title, const std::string& message) override;

    GtkDisplay display_;
    bool displayLost_ = false;
    bool quitHandled_ = false;
    bool inToolkitLoop_ = false;
    std::unique_ptr<gtk::Toolbar> toolbar_;
    std::unique_ptr<gtk::SetupWindow> setup_;
    std::unique_ptr<gtk::GuideOverlay> guide_;
};

}  // namespace voxmere::ui
