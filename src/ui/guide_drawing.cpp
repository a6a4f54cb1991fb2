/*
 * Turns a guide's type, rectangle and screen size into lists of lines and labels in pixel
 * coordinates, drawing nothing itself. drawGuide picks one layout per guide type; the two rulers
 * share the helpers for crosshair, spacing and label position, while the screen guide gets its
 * label places from placeScreenLabels. Where a label's size matters, the caller's measure callback
 * supplies it, asked with the padded and cut text that will be shown. strokesOf is a separate,
 * later step that a renderer applies to each finished line.
 */
#include "ui/guide_drawing.h"

#include <fmt/format.h>

#include <algorithm>

#include "ui/geometry.h"
#include "ui/label_placement.h"

namespace voxmere::ui {

std::vector<GuideStroke> strokesOf(const GuideLine& l) {
    std::vector<GuideStroke> strokes;
    // The white edges lie to the left and right of a vertical line, above and below any other: a
    // horizontal line at y 100 gets them at 99 and 101.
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
    // Cut after padding, so the trailing space goes first: "12345" keeps both spaces, "123456"
    // only the leading one.
    if (padded.size() > MaxGuideLabelLength) padded.resize(MaxGuideLabelLength);
    return padded;
}

// The integer division comes first, so only whole multiples of 96 count: 144 gives 100, 192 gives
// 200, and 95 gives 0, which rulerSpacing catches.
int adjustLineDeltaForDPI(int dpi) { return 100 * (dpi / 96); }

GuideDrawing drawGuideGrid(const GuideRect& r) {
    GuideDrawing d;
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    // Runs through 3 to include the far border. Thirds round down, so a width of 800 puts the
    // verticals at offsets 0, 266, 532 and 798.
    for (int k = 0; k <= 3; ++k) {
        d.lines.push_back({r.left, r.top + k * (h / 3), r.right, r.top + k * (h / 3), false});
        d.lines.push_back({r.left + k * (w / 3), r.top, r.left + k * (w / 3), r.bottom, false});
    }
    // A smaller rectangle keeps its lines but gets no numbers.
    if (w < 300 || h < 300) return d;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const int number = 3 * row + column + 1;
            if (number == 5) continue;  // the centre is where the pointer already is
            // A sixth of the side reaches the middle of the first cell, each further third the
            // next: with left 0 and w 900, column 1 gives 150 + 300 - 5 = 445.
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

// Where a label of the given size goes beside a ruler line at position line: just past it, or
// just before it when it would run past the screen's edge at limit.
int besideLine(int line, int size, int limit) {
    if (line + 2 + size <= limit) return line + 2;
    return std::max(line - 2 - size, 0);
}

// A label's position along the ruler, moved back as far as needed to end on the screen.
int onScreen(int position, int size, int limit) { return std::max(std::min(position, limit - size), 0); }

}  // namespace

GuideDrawing drawGuideHorizontal(const GuideRect& r, const GuideScreen& s, const MeasureLabel& measure) {
    GuideDrawing d;
    addCrosshair(d, r, s);
    const int spacing = rulerSpacing(s.dpi);
    for (int y = 0; y < s.height; y += spacing) {
        d.lines.push_back({0, y, s.width, y, false});
        const std::string text = guideLabelText(std::to_string(y));
        const LabelSize size = measure(text);
        // onScreen may shift these: on a screen 800 wide, a 50-pixel label wanted at 765 moves to
        // 750.
        for (int x : {0, s.width / 2, s.width - 35}) {
            d.labels.push_back({onScreen(x, size.w, s.width), besideLine(y, size.h, s.height), text});
        }
    }
    return d;
}

GuideDrawing drawGuideVertical(const GuideRect& r, const GuideScreen& s, const MeasureLabel& measure) {
    GuideDrawing d;
    addCrosshair(d, r, s);
    const int spacing = rulerSpacing(s.dpi);
    // labelHeight is given for 96 DPI, hence the scaling; a label measured taller than this allows
    // is still moved up by onScreen.
    const int bottomLabel = s.height - (adjustForDPI(s.labelHeight, s.dpi) + 5);
    for (int x = 0; x < s.width; x += spacing) {
        d.lines.push_back({x, 0, x, s.height, false});
        const std::string text = guideLabelText(std::to_string(x));
        const LabelSize size = measure(text);
        for (int y : {0, s.height / 2, bottomLabel}) {
            d.labels.push_back({besideLine(x, size.w, s.width), onScreen(y, size.h, s.height), text});
        }
    }
    return d;
}

GuideDrawing drawGuideScreen(const std::vector<ScreenLabel>& labels, const GuideScreen& screen,
                             const MeasureLabel& measure) {
    std::vector<std::string> texts;
    std::vector<LabelSpot> spots;
    for (const ScreenLabel& label : labels) {
        texts.push_back(guideLabelText(label.text));
        const LabelSize size = measure(texts.back());
        spots.push_back({label.x, label.y, size.w, size.h});
    }
    const std::vector<std::optional<LabelBox>> boxes = placeScreenLabels(spots, screen.width, screen.height);
    GuideDrawing d;
    // texts, spots and boxes share one index, so skipping an unplaced label leaves the others with
    // their own text.
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (boxes[i]) d.labels.push_back({boxes[i]->x, boxes[i]->y, texts[i]});
    }
    return d;
}

GuideDrawing drawGuide(GuideType type, const GuideRect& r, const std::vector<ScreenLabel>& labels,
                       const GuideScreen& screen, const MeasureLabel& measure) {
    switch (type) {
        case GuideType::Grid: return drawGuideGrid(r);
        case GuideType::Horizontal: return drawGuideHorizontal(r, screen, measure);
        case GuideType::Vertical: return drawGuideVertical(r, screen, measure);
        case GuideType::Screen: return drawGuideScreen(labels, screen, measure);
        default: return {};
    }
}

}  // namespace voxmere::ui
