#pragma once
// What the guide overlay shows, as plain lists of lines and labels; each window layer only
// renders them. Keeping this pure lets the guides be checked without a display.

#include <functional>
#include <string>
#include <vector>

#include "ui/window_types.h"

namespace voxmere::ui {

// A guide line from (x1, y1) to (x2, y2); rendered three pixels wide (white edges, a black or,
// for the crosshair, green middle).
struct GuideLine {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    bool crosshair = false;
    bool operator==(const GuideLine&) const = default;
};

// A label box with its top left at (x, y): bold black text on light yellow.
struct GuideLabel {
    int x = 0;
    int y = 0;
    std::string text;
    bool operator==(const GuideLabel&) const = default;
};

struct GuideDrawing {
    std::vector<GuideLine> lines;
    std::vector<GuideLabel> labels;
};

enum class PenColour { White, Black, Green };

// One pixel-wide stroke of a rendered guide line.
struct GuideStroke {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    PenColour colour = PenColour::Black;
    bool operator==(const GuideStroke&) const = default;
};

// The three strokes of a guide line: both white edges, then the middle.
std::vector<GuideStroke> strokesOf(const GuideLine& line);

// Labels longer than this are cut.
inline constexpr std::size_t MaxGuideLabelLength = 7;
// The text padded with a space on each side and cut to seven characters.
std::string guideLabelText(const std::string& text);

// Spacing of ruler lines: 100 pixels up to 191 DPI, 200 up to 287, and so on.
int adjustLineDeltaForDPI(int dpi);

// The size of a label box with the given text, in the label font; each window layer measures
// with its own text rendering.
struct LabelSize {
    int w = 0;
    int h = 0;
};
using MeasureLabel = std::function<LabelSize(const std::string& text)>;

struct GuideScreen {
    int width = 0;
    int height = 0;
    int dpi = 96;
    int labelHeight = 10;  // at 96 DPI
};

GuideDrawing drawGuideGrid(const GuideRect& r);
// Ruler labels stay whole on the screen: one that would run past the edge goes on the other side
// of its line.
GuideDrawing drawGuideHorizontal(const GuideRect& r, const GuideScreen& screen, const MeasureLabel& measure);
GuideDrawing drawGuideVertical(const GuideRect& r, const GuideScreen& screen, const MeasureLabel& measure);
// Each label beside the point it numbers (see placeScreenLabels); labels with no room left are
// not drawn, and the others keep their numbers.
GuideDrawing drawGuideScreen(const std::vector<ScreenLabel>& labels, const GuideScreen& screen,
                             const MeasureLabel& measure);
// Everything for a guide type; nothing for Unspecified.
GuideDrawing drawGuide(GuideType type, const GuideRect& r, const std::vector<ScreenLabel>& labels,
                       const GuideScreen& screen, const MeasureLabel& measure);

}  // namespace voxmere::ui
