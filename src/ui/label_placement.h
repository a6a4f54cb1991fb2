#pragma once
// Where the screen guide's label boxes go. A label numbers a feature found on the screen; drawn
// on the feature's point it would hide the very words it numbers, and in busy areas the boxes
// would pile up. So each box goes beside its point, never over another box.

#include <optional>
#include <vector>

namespace voxmere::ui {

struct LabelBox {
    int x = 0;  // top left
    int y = 0;
    int w = 0;
    int h = 0;
    bool operator==(const LabelBox&) const = default;
};

// A feature's point and the size of the box that numbers it.
struct LabelSpot {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

// Pixels between a box and the point it numbers.
inline constexpr int LabelGap = 2;

// For each spot, in order, its box on a screen width × height, or nothing when no place is
// left. A box goes left of its point, above and left of it, or above it, where it covers no
// feature's point; failing that, in one of those places anyway; only when none is free does it
// sit on its own point. Every label is offered a better place before any takes a worse one;
// among equals the lower numbers choose first. Boxes stay fully on the screen and never
// overlap each other.
std::vector<std::optional<LabelBox>> placeScreenLabels(const std::vector<LabelSpot>& spots, int width, int height);

}  // namespace voxmere::ui
