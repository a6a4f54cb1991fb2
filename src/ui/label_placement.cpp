#include "ui/label_placement.h"

#include <algorithm>

namespace voxmere::ui {
namespace {

bool intersects(const LabelBox& a, const LabelBox& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Rectangles filed by the square cells of the screen they touch, so that a busy screen with
// thousands of labels is checked in time proportional to the labels, not to their square.
class RectangleIndex {
public:
    RectangleIndex(int width, int height)
        : columns_(std::max(width, 1) / Cell + 1), rows_(std::max(height, 1) / Cell + 1),
          cells_(static_cast<std::size_t>(columns_) * rows_) {}

    void add(const LabelBox& r) {
        const std::size_t id = rectangles_.size();
        rectangles_.push_back(r);
        const Cells c = cellsOf(r);
        for (int row = c.top; row <= c.bottom; ++row) {
            for (int column = c.left; column <= c.right; ++column) cells_[index(row, column)].push_back(id);
        }
    }

    bool intersectsAny(const LabelBox& r) const {
        const Cells c = cellsOf(r);
        for (int row = c.top; row <= c.bottom; ++row) {
            for (int column = c.left; column <= c.right; ++column) {
                for (std::size_t id : cells_[index(row, column)]) {
                    if (intersects(rectangles_[id], r)) return true;
                }
            }
        }
        return false;
    }

private:
    static constexpr int Cell = 64;

    struct Cells {
        int left, right, top, bottom;
    };
    Cells cellsOf(const LabelBox& r) const {
        return {std::clamp(r.x / Cell, 0, columns_ - 1), std::clamp((r.x + std::max(r.w, 1) - 1) / Cell, 0, columns_ - 1),
                std::clamp(r.y / Cell, 0, rows_ - 1), std::clamp((r.y + std::max(r.h, 1) - 1) / Cell, 0, rows_ - 1)};
    }
    std::size_t index(int row, int column) const { return static_cast<std::size_t>(row) * columns_ + column; }

    int columns_;
    int rows_;
    std::vector<std::vector<std::size_t>> cells_;
    std::vector<LabelBox> rectangles_;
};

}  // namespace

std::vector<std::optional<LabelBox>> placeScreenLabels(const std::vector<LabelSpot>& spots, int width, int height) {
    RectangleIndex points(width, height);
    for (const LabelSpot& s : spots) points.add({s.x, s.y, 1, 1});
    RectangleIndex placed(width, height);
    std::vector<std::optional<LabelBox>> boxes(spots.size());
    // Rounds of falling preference, each over the labels in order: beside the point and clear
    // of every feature's point; beside it anywhere; on it. A box that sits on its own feature
    // so takes no place that a neighbour could have had beside its own.
    enum class Round { Clear, Beside, OnFeature };
    for (Round round : {Round::Clear, Round::Beside, Round::OnFeature}) {
        for (std::size_t i = 0; i < spots.size(); ++i) {
            if (boxes[i]) continue;
            const LabelSpot& s = spots[i];
            std::vector<LabelBox> candidates;
            if (round == Round::OnFeature) {
                candidates = {{s.x, s.y, s.w, s.h}};
            } else {
                candidates = {
                    {s.x - LabelGap - s.w, s.y, s.w, s.h},                   // left
                    {s.x - LabelGap - s.w, s.y - LabelGap - s.h, s.w, s.h},  // above and left
                    {s.x, s.y - LabelGap - s.h, s.w, s.h},                   // above
                };
            }
            for (const LabelBox& b : candidates) {
                const bool onScreen = b.x >= 0 && b.y >= 0 && b.x + b.w <= width && b.y + b.h <= height;
                if (!onScreen || placed.intersectsAny(b)) continue;
                if (round == Round::Clear && points.intersectsAny(b)) continue;
                boxes[i] = b;
                placed.add(b);
                break;
            }
        }
    }
    return boxes;
}

}  // namespace voxmere::ui
