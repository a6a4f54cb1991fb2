#include "ui/label_placement.h"

#include <gtest/gtest.h>

namespace voxmere::ui {
namespace {

bool overlap(const LabelBox& a, const LabelBox& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool contains(const LabelBox& b, int x, int y) { return x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h; }

TEST(ScreenLabelPlacement, ABoxGoesBesideItsPointWhereThereIsRoom) {
    struct Case {
        const char* where;
        LabelSpot spot;
        LabelBox want;
    };
    // Boxes 24 × 16 on a screen 1920 × 1080.
    for (const Case& c : {
             Case{"left of the point, level with it", {500, 300, 24, 16}, {474, 300, 24, 16}},
             Case{"at the left edge: above it", {10, 300, 24, 16}, {10, 282, 24, 16}},
             Case{"in the top left corner: on it", {10, 5, 24, 16}, {10, 5, 24, 16}},
             Case{"at the top: left of it", {500, 0, 24, 16}, {474, 0, 24, 16}},
             Case{"near the bottom: above and left", {500, 1070, 24, 16}, {474, 1052, 24, 16}},
             Case{"in the bottom left corner: above", {0, 1079, 24, 16}, {0, 1061, 24, 16}},
         }) {
        const auto boxes = placeScreenLabels({c.spot}, 1920, 1080);
        ASSERT_EQ(boxes.size(), 1u);
        ASSERT_TRUE(boxes[0]) << c.where;
        EXPECT_EQ(*boxes[0], c.want) << c.where;
    }
}

TEST(ScreenLabelPlacement, ABoxKeepsOffOtherFeaturesPoints) {
    // The point at (80, 105) lies where the first label's box would go left of its own point.
    const auto boxes = placeScreenLabels({{100, 100, 24, 16}, {80, 105, 24, 16}}, 1920, 1080);
    ASSERT_TRUE(boxes[0] && boxes[1]);
    EXPECT_EQ(*boxes[0], (LabelBox{74, 82, 24, 16}));  // above and left instead
    EXPECT_EQ(*boxes[1], (LabelBox{54, 105, 24, 16}));
}

TEST(ScreenLabelPlacement, ABoxCoversAnotherPointRatherThanBeLeftOut) {
    // Left of the first point is the second point; above is the screen's top edge.
    const auto boxes = placeScreenLabels({{100, 0, 24, 16}, {76, 4, 24, 16}}, 1920, 1080);
    ASSERT_TRUE(boxes[0] && boxes[1]);
    EXPECT_EQ(*boxes[0], (LabelBox{74, 0, 24, 16}));
    EXPECT_TRUE(contains(*boxes[0], 76, 4));
    EXPECT_EQ(*boxes[1], (LabelBox{50, 4, 24, 16}));
}

class BusyScreen : public ::testing::TestWithParam<int> {};

TEST_P(BusyScreen, BoxesNeverOverlapAndStayBesideTheirPoints) {
    // Lines of words: a feature every so many pixels across and every 18 down, as dense text
    // gives, with boxes as wide as the numbers grow.
    const int spacing = GetParam();
    std::vector<LabelSpot> spots;
    for (int y = 0; y < 1080; y += 18) {
        for (int x = 3; x < 1920; x += spacing) {
            const int number = static_cast<int>(spots.size()) + 1;
            spots.push_back({x, y, 8 * (number < 10 ? 3 : number < 100 ? 4 : number < 1000 ? 5 : 6), 16});
        }
    }
    const auto boxes = placeScreenLabels(spots, 1920, 1080);
    ASSERT_EQ(boxes.size(), spots.size());
    std::size_t shown = 0;
    std::size_t onOwnPoint = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (!boxes[i]) continue;
        ++shown;
        const LabelBox& b = *boxes[i];
        const LabelSpot& s = spots[i];
        EXPECT_EQ(b.w, s.w);
        EXPECT_EQ(b.h, s.h);
        EXPECT_TRUE(b.x >= 0 && b.y >= 0 && b.x + b.w <= 1920 && b.y + b.h <= 1080) << i;
        // Touching its point: ending just left of or just above it, or on it.
        const bool left = b.x + b.w == s.x - LabelGap;
        const bool above = b.y + b.h == s.y - LabelGap;
        EXPECT_TRUE((left && (b.y == s.y || above)) || (above && b.x == s.x) || (b.x == s.x && b.y == s.y)) << i;
        if (contains(b, s.x, s.y)) ++onOwnPoint;
    }
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            if (boxes[i] && boxes[j]) {
                ASSERT_FALSE(overlap(*boxes[i], *boxes[j])) << i << " and " << j;
            }
        }
    }
    // Most features keep a label, and few labels sit on what they number.
    EXPECT_GT(shown, spots.size() / 2);
    EXPECT_LT(onOwnPoint, shown / 10);
}

INSTANTIATE_TEST_SUITE_P(ScreenLabelPlacement, BusyScreen, ::testing::Values(45, 60, 90));

TEST(ScreenLabelPlacement, EmptyOrTinyScreens) {
    EXPECT_TRUE(placeScreenLabels({}, 1920, 1080).empty());
    const auto boxes = placeScreenLabels({{0, 0, 24, 16}}, 20, 10);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(boxes[0]);
}

}  // namespace
}  // namespace voxmere::ui
