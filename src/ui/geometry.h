#pragma once
// Sizes and positions of the toolbar, the setup window and the level meter. Pure computations
// shared by every window layer, so they can be checked without a display.

#include <cstdint>

namespace voxmere::ui {

struct ControlRectangle {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool operator==(const ControlRectangle&) const = default;
};

struct PrimaryWindowGeometry {
    int wantHeight = 48;
    int approvedY = 0;
    int textPadding = 0;
    int controlPadding = 0;
    int fullControl = 0;
    int halfControl = 0;
    ControlRectangle window;
    ControlRectangle microphoneButton;
    ControlRectangle microphoneLevel;
    ControlRectangle modeEdit;
    ControlRectangle historyEdit;
    ControlRectangle closeButton;
    ControlRectangle helpButton;
};

struct SetupWindowGeometry {
    int controlPadding = 0;
    int controlFontHeight = 0;
    int statusHeight = 0;
    ControlRectangle instructions;
    ControlRectangle thresholdLabel;
    ControlRectangle thresholdEdit;
    ControlRectangle gapLabel;
    ControlRectangle gapEdit;
    ControlRectangle saveButton;
    ControlRectangle closeButton;
    // Below the buttons, so that the rest of the window stays where it always was.
    ControlRectangle startAtLoginBox;
    ControlRectangle about;
    ControlRectangle window;
};

inline constexpr int DefaultDPI = 96;

// A size at 96 DPI scaled to dpi: unchanged at 96, else truncated and made even (upwards).
int adjustForDPI(int value, int dpi);

// The toolbar height setting made even and kept within 48..100.
int wantHeightFromSetting(std::int64_t userInterfaceHeight);
// The label font height setting kept within 10..20.
int labelHeightFromSetting(std::int64_t labelFontHeight);

// The toolbar height for a DPI when the height is not imposed by the desktop.
int toolbarHeight(int wantHeight, int dpi);

// Places the six toolbar controls for geometry.window (x, y, w) and height h at dpi; the
// mode pane ends one padding before the middle of a screen screenWidth wide.
void layoutToolbar(PrimaryWindowGeometry& geometry, int h, int screenWidth, int dpi);

// The setup window centred below the toolbar.
SetupWindowGeometry layoutSetupWindow(const ControlRectangle& toolbar, int screenWidth, int dpi);

// The bottom inset of a toolbar pane paneHeight high whose lines are lineHeight high: the
// padding, plus what is left over below the last whole line. A pane scrolled to its end then
// starts with a whole line at the top instead of a sliver of one. A pane too low for one line
// keeps the plain padding.
int wholeLineBottomMargin(int paneHeight, int padding, int lineHeight);

// What the level meter shows in a client area of width w and height b.
struct LevelBar {
    int markTop = 0;     // the threshold band, two pixels high
    int markBottom = 0;
    bool bar = false;    // false while the threshold is unknown
    int barLeft = 0;
    int barRight = 0;
    int barTop = 0;
    int barBottom = 0;
    bool utterance = false;

    bool operator==(const LevelBar&) const = default;
};
LevelBar levelBar(int w, int b, int threshold, int level, bool isUtterance);

// Whether a new level changes what the meter shows: the level arrives ten times a second, and a
// redraw for every one costs more than the rest of the idle program.
bool levelBarChanges(int w, int b, int threshold, int level, bool isUtterance, int newLevel,
                     bool newIsUtterance);

}  // namespace voxmere::ui
