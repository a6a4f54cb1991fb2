#include "ui/guide_drawing.h"

#include <fmt/format.h>

#include "ui/geometry.h"

namespace voxmere::ui {

std::vector<GuideStroke> strokesOf(const GuideLine& l) {
    std::vector<GuideStroke> strokes;
    if (l.x1 == l.x2) {
        strokes.push_back({l.x1 - 1, l.y1, l.x2 - 1, l.y2, PenColour::White});
        strokes.push_back({l.x1 + 1, l.y1, l.x2 + 1, l.y2, PenColour::White});
    } else {
        strokes.push_back({l.x1, l.y1 - 1, l.x2, l.y2 - 1, PenColour::White});
        strokes.push_back({l.x1, l.y1 + 1, l.x2, l.y2 + 1, PenColour::White});
    }
    strokes.push_back({l.x1, l.y1, l.x2, l.y2, l.crosshair ? PenColour::Green : PenColour::Black});
    return strokes;
}

std::string guideLabelText(const std::string& text) {
    std::string padded = " " + text + " ";
    if (padded.size() > MaxGuideLabelLength) padded.resize(MaxGuideLabelLength);
    return padded;
}

int adjustLineDeltaForDPI(int dpi) { return 100 * (dpi / 96); }

GuideDrawing drawGuideGrid(const GuideRect& r) {
    GuideDrawing d;
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    for (int k = 0; k <= 3; ++k) {
        d.lines.push_back({r.left, r.top + k * (h / 3), r.right, r.top + k * (h / 3), false});
        d.lines.push_back({r.left + k * (w / 3), r.top, r.left + k * (w / 3), r.bottom, false});
    }
    if (w < 300 || h < 300) return d;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const int number = 3 * row + column + 1;
            if (number == 5) continue;  // the centre is where the pointer already is
            d.labels.push_back({r.left + w / 6 + column * (w / 3) - 5, r.top + h / 6 + row * (h / 3) - 5,
                                fmt::format(" {} ", number)});
        }
    }
    return d;
}

namespace {

void addCrosshair(GuideDrawing& d, const GuideRect& r, const GuideScreen& s) {
    d.lines.push_back({0, r.top, s.width, r.top, true});
    d.lines.push_back({r.left, 0, r.left, s.height, true});
}

// A ruler spacing of 0 (a DPI below 96) would never end; such a DPI is treated as 96.
int rulerSpacing(int dpi) {
    const int d = adjustLineDeltaForDPI(dpi);
    return d > 0 ? d : 100;
}

}  // namespace

GuideDrawing drawGuideHorizontal(const GuideRect& r, const GuideScreen& s) {
    GuideDrawing d;
    addCrosshair(d, r, s);
    const int spacing = rulerSpacing(s.dpi);
    for (int y = 0; y < s.height; y += spacing) {
        d.lines.push_back({0, y, s.width, y, false});
        const std::string text = guideLabelText(std::to_string(y));
        for (int x : {0, s.width / 2, s.width - 35}) d.labels.push_back({x, y + 2, text});
    }
    return d;
}

GuideDrawing drawGuideVertical(const GuideRect& r, const GuideScreen& s) {
    GuideDrawing d;
    addCrosshair(d, r, s);
    const int spacing = rulerSpacing(s.dpi);
    const int bottomLabel = s.height - (adjustForDPI(s.labelHeight, s.dpi) + 5);
    for (int x = 0; x < s.width; x += spacing) {
        d.lines.push_back({x, 0, x, s.height, false});
        const std::string text = guideLabelText(std::to_string(x));
        for (int y : {0, s.height / 2, bottomLabel}) d.labels.push_back({x + 2, y, text});
    }
    return d;
}

GuideDrawing drawGuideScreen(const std::vector<ScreenLabel>& labels) {
    GuideDrawing d;
    for (const ScreenLabel& label : labels) d.labels.push_back({label.x, label.y, guideLabelText(label.text)});
    return d;
}

GuideDrawing drawGuide(WindowGuideType type, const GuideRect& r, const std::vector<ScreenLabel>& labels,
                       const GuideScreen& screen) {
    switch (type) {
        case GUIDE_TYPE_GRID: return drawGuideGrid(r);
        case GUIDE_TYPE_HORIZONTAL: return drawGuideHorizontal(r, screen);
        case GUIDE_TYPE_VERTICAL: return drawGuideVertical(r, screen);
        case GUIDE_TYPE_SCREEN: return drawGuideScreen(labels);
        default: return {};
    }
}

}  // namespace voxmere::ui
