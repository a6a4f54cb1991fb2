/*
 * Checks the guides drawn over the screen (grid, rulers, numbered labels) as lists of lines and
 * labels, without painting anything. Each drawing function takes a rectangle or points, and all
 * but the grid also take the screen and a function that measures label text. A fixed-width measure
 * replaces real fonts here, so label positions can be worked out by hand. The last tests cover the
 * choice of guide by type and the splitting of one line into coloured strokes.
 */
#include "ui/guide_drawing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

namespace voxmere::ui {
namespace {

using ::testing::ElementsAre;

// Label boxes as a fixed-width font would make them: 8 pixels a character, 16 high.
const MeasureLabel eightPerCharacter = [](const std::string& text) {
    // Does not grow with DPI, so the labels in the scaled cases keep the same box.
    return LabelSize{8 * static_cast<int>(text.size()), 16};
};

// A label that ends exactly on the right or bottom edge still counts as whole.
bool onScreen(const GuideLabel& l, int width, int height) {
    const LabelSize size = eightPerCharacter(l.text);
    return l.x >= 0 && l.y >= 0 && l.x + size.w <= width && l.y + size.h <= height;
}

// Crosshair lines are left out, so counts and positions concern only the grid or ruler lines.
std::vector<int> verticalXs(const GuideDrawing& d) {
    std::vector<int> xs;
    for (const GuideLine& l : d.lines)
        if (l.x1 == l.x2 && !l.crosshair) xs.push_back(l.x1);
    return xs;
}

std::vector<int> horizontalYs(const GuideDrawing& d) {
    std::vector<int> ys;
    for (const GuideLine& l : d.lines)
        if (l.y1 == l.y2 && !l.crosshair) ys.push_back(l.y1);
    return ys;
}

// Cells use whole-pixel division: 640 / 3 is 213, so the last vertical line is at 1280 + 3 × 213 =
// 1919, not 1920. The height of 360 divides evenly and reaches its edge. The lines themselves
// still run the full length of the rectangle.
TEST(GuideGrid, LinesOfANarrowedGridFallShortOfTheEdge) {
    const GuideDrawing d = drawGuideGrid({1280, 0, 1920, 360});
    EXPECT_THAT(verticalXs(d), ElementsAre(1280, 1493, 1706, 1919));
    EXPECT_THAT(horizontalYs(d), ElementsAre(0, 120, 240, 360));
    for (const GuideLine& l : d.lines) {
        if (l.x1 == l.x2) {
            EXPECT_EQ(l.y1, 0);
            EXPECT_EQ(l.y2, 360);
        } else {
            EXPECT_EQ(l.x1, 1280);
            EXPECT_EQ(l.x2, 1920);
        }
    }
}

// The centre of a cell is half its whole-pixel size from its corner, 213 / 2 = 106 across and 120
// / 2 = 60 down. Label 5 is missing, so index 4 holds " 6 ".
TEST(GuideGrid, LabelsAllButTheCentreAboveThreeHundredPixels) {
    const GuideDrawing d = drawGuideGrid({1280, 0, 1920, 360});
    std::vector<std::string> texts;
    for (const GuideLabel& l : d.labels) texts.push_back(l.text);
    EXPECT_THAT(texts, ElementsAre(" 1 ", " 2 ", " 3 ", " 4 ", " 6 ", " 7 ", " 8 ", " 9 "));
    // 5 pixels up and left of each cell centre
    EXPECT_EQ(d.labels[0], (GuideLabel{1280 + 106 - 5, 60 - 5, " 1 "}));
    EXPECT_EQ(d.labels[4], (GuideLabel{1280 + 106 + 213 * 2 - 5, 60 + 120 - 5, " 6 "}));
    EXPECT_EQ(d.labels[7], (GuideLabel{1280 + 106 + 426 - 5, 60 + 240 - 5, " 9 "}));

    struct Case {
        GuideRect r;
        std::size_t labels;
    };
    // Both sides must reach 300 pixels for labels, and 300 itself is enough; the eight lines are
    // drawn at any of these sizes.
    for (const Case& c : {Case{{1493, 120, 1706, 240}, 0}, Case{{0, 0, 299, 1000}, 0}, Case{{0, 0, 1000, 299}, 0},
                          Case{{0, 0, 300, 300}, 8}, Case{{0, 0, 1920, 1080}, 8}}) {
        EXPECT_EQ(drawGuideGrid(c.r).labels.size(), c.labels) << c.r.right << "x" << c.r.bottom;
        EXPECT_EQ(drawGuideGrid(c.r).lines.size(), 8u);
    }
}

// The spacing grows only at whole multiples of 96 DPI, so 191 still gives 100 and 192 gives 200.
// On a width of 1920 that means lines from 0 to 1900, 20 of them, or from 0 to 1800, 10 of them,
// each with three labels.
TEST(GuideRulers, SpacingFollowsDPI) {
    EXPECT_EQ(adjustLineDeltaForDPI(96), 100);
    EXPECT_EQ(adjustLineDeltaForDPI(144), 100);
    EXPECT_EQ(adjustLineDeltaForDPI(191), 100);
    EXPECT_EQ(adjustLineDeltaForDPI(192), 200);
    EXPECT_EQ(adjustLineDeltaForDPI(288), 300);

    struct Case {
        int dpi;
        std::size_t lines;
        int last;
    };
    for (const Case& c : {Case{96, 20, 1900}, Case{144, 20, 1900}, Case{192, 10, 1800}}) {
        const GuideDrawing d = drawGuideVertical({500, 400, 2420, 1480}, {1920, 1080, c.dpi, 10}, eightPerCharacter);
        const std::vector<int> xs = verticalXs(d);
        ASSERT_EQ(xs.size(), c.lines) << c.dpi;
        EXPECT_EQ(xs.back(), c.last);
        EXPECT_EQ(d.labels.size(), 3 * c.lines);
        EXPECT_TRUE(horizontalYs(d).empty());
    }
}

// The crosshair comes first in the list, crossing the whole screen through the rectangle's left
// and top. Labels come in threes per line (top, middle, bottom), so indices 3 to 5 belong to the
// line at x 100 and sit 2 pixels to its right.
TEST(GuideRulers, VerticalRulerLabelsAndCrosshair) {
    const GuideDrawing d = drawGuideVertical({500, 400, 2420, 1480}, {1920, 1080, 96, 14}, eightPerCharacter);
    EXPECT_EQ(d.lines[0], (GuideLine{0, 400, 1920, 400, true}));
    EXPECT_EQ(d.lines[1], (GuideLine{500, 0, 500, 1080, true}));
    // label height 14 at 96 DPI: the bottom label sits 19 pixels above the bottom
    EXPECT_THAT(std::vector<GuideLabel>(d.labels.begin() + 3, d.labels.begin() + 6),
                ElementsAre(GuideLabel{102, 0, " 100 "}, GuideLabel{102, 540, " 100 "}, GuideLabel{102, 1061, " 100 "}));
    const GuideDrawing scaled = drawGuideVertical({0, 0, 0, 0}, {1920, 1080, 144, 13}, eightPerCharacter);
    EXPECT_EQ(scaled.labels[2].y, 1080 - (20 + 5));  // 13 × 1.5 = 19.5 → 20
    // The last line's labels (" 1900 ", 48 wide) would run past the right edge: they go left of it.
    EXPECT_THAT(std::vector<GuideLabel>(d.labels.end() - 3, d.labels.end()),
                ElementsAre(GuideLabel{1900 - 2 - 48, 0, " 1900 "}, GuideLabel{1850, 540, " 1900 "},
                            GuideLabel{1850, 1061, " 1900 "}));
}

TEST(GuideRulers, LabelsStayWholeOnTheScreen) {
    struct Case {
        int width, height, dpi, labelHeight;
    };
    for (const Case& c : {Case{1920, 1080, 96, 10}, Case{1920, 1080, 96, 20}, Case{1366, 768, 96, 14},
                          Case{1950, 1010, 96, 10}, Case{3840, 2160, 192, 20}, Case{1024, 768, 144, 10}}) {
        const GuideScreen screen{c.width, c.height, c.dpi, c.labelHeight};
        for (const GuideDrawing& d : {drawGuideVertical({100, 100, 0, 0}, screen, eightPerCharacter),
                                      drawGuideHorizontal({100, 100, 0, 0}, screen, eightPerCharacter)}) {
            // Without this, an empty drawing would pass the loop below unchecked.
            ASSERT_FALSE(d.labels.empty());
            for (const GuideLabel& l : d.labels) {
                EXPECT_TRUE(onScreen(l, c.width, c.height))
                    << l.text << " at " << l.x << "," << l.y << " on " << c.width << "x" << c.height;
            }
        }
    }
    // A label that would cross the bottom edge goes above its line: y = 1000 on a screen 1010 high.
    const GuideDrawing d = drawGuideHorizontal({0, 0, 0, 0}, {1950, 1010, 96, 10}, eightPerCharacter);
    // Below the line the label would span 1002 to 1018, past 1010, so it goes up to 982. Its x is
    // moved in as well, so that its 48 pixels end on the right edge.
    EXPECT_EQ(d.labels.back(), (GuideLabel{1950 - 48, 1000 - 2 - 16, " 1000 "}));
}

TEST(GuideRulers, HorizontalRulerLabelsAndCrosshair) {
    const GuideDrawing d = drawGuideHorizontal({350, 400, 2270, 1480}, {1920, 1080, 96, 10}, eightPerCharacter);
    EXPECT_EQ(d.lines[0], (GuideLine{0, 400, 1920, 400, true}));
    EXPECT_EQ(d.lines[1], (GuideLine{350, 0, 350, 1080, true}));
    const std::vector<int> ys = horizontalYs(d);
    ASSERT_EQ(ys.size(), 11u);
    EXPECT_EQ(ys.back(), 1000);
    // The right-hand column normally starts at 1920 - 35 = 1885, but " 1000 " is 48 wide and would
    // end at 1933, so it moves to 1872. The narrower " 0 " ends at 1909 and stays.
    EXPECT_THAT(std::vector<GuideLabel>(d.labels.end() - 3, d.labels.end()),
                ElementsAre(GuideLabel{0, 1002, " 1000 "}, GuideLabel{960, 1002, " 1000 "},
                            GuideLabel{1920 - 48, 1002, " 1000 "}));
    // Narrower labels keep the right-hand column 35 pixels from the edge.
    EXPECT_EQ(d.labels[2], (GuideLabel{1885, 2, " 0 "}));
}

// A space is added on both sides before the cut, so "123456" loses only its trailing space. At 8
// pixels a character, " 7 " is 24 wide and starts at 100 - 2 - 24 = 74.
TEST(GuideScreenLabels, TextsArePaddedAndCutToSevenCharacters) {
    const GuideScreen screen{1920, 1080, 96, 10};
    const GuideDrawing d =
        drawGuideScreen({{"7", 100, 20}, {"123456", 300, 40}, {"12345", 500, 60}}, screen, eightPerCharacter);
    // Each just left of its point, its top level with it.
    EXPECT_THAT(d.labels, ElementsAre(GuideLabel{100 - 2 - 24, 20, " 7 "}, GuideLabel{300 - 2 - 56, 40, " 123456"},
                                      GuideLabel{500 - 2 - 56, 60, " 12345 "}));
    EXPECT_TRUE(d.lines.empty());
    EXPECT_TRUE(drawGuideScreen({}, screen, eightPerCharacter).labels.empty());
}

TEST(GuideScreenLabels, ALabelWithNoRoomIsLeftOutAndTheOthersKeepTheirNumbers) {
    // Five features share one point on a small screen: left, above and left, above, and on the
    // point itself give four places; the fifth label has none. The sixth, elsewhere, keeps its
    // number.
    const GuideDrawing d = drawGuideScreen(
        {{"1", 30, 20}, {"2", 30, 20}, {"3", 30, 20}, {"4", 30, 20}, {"5", 30, 20}, {"6", 100, 20}}, {120, 40, 96, 10},
        eightPerCharacter);
    // The places are tried in this order, each taken if it is on the screen and clear of the
    // labels already set. With boxes of 24 by 16, left of the point is x 30 - 2 - 24 = 4, and
    // above it is y 20 - 2 - 16 = 2.
    EXPECT_THAT(d.labels, ElementsAre(GuideLabel{4, 20, " 1 "}, GuideLabel{4, 2, " 2 "}, GuideLabel{30, 2, " 3 "},
                                      GuideLabel{30, 20, " 4 "}, GuideLabel{74, 20, " 6 "}));
}

// Each type uses only its own input: the grid works with no labels given, and the numbered labels
// with an empty rectangle.
TEST(GuideDrawingDispatch, UnspecifiedDrawsNothing) {
    const GuideScreen screen{1920, 1080, 96, 10};
    EXPECT_TRUE(drawGuide(GuideType::Unspecified, {0, 0, 1920, 1080}, {}, screen, eightPerCharacter).lines.empty());
    EXPECT_EQ(drawGuide(GuideType::Grid, {0, 0, 1920, 1080}, {}, screen, eightPerCharacter).labels.size(), 8u);
    EXPECT_EQ(drawGuide(GuideType::Screen, {}, {{"1", 40, 0}}, screen, eightPerCharacter).labels.size(), 1u);
}

// The white strokes lie one pixel to either side, across the line's direction: x 4 and 6 for a
// vertical line at 5, y 6 and 8 for a horizontal one at 7. The middle stroke comes last, green for
// a crosshair and black otherwise.
TEST(GuideLineStrokes, WhiteEdgesAroundADarkOrGreenMiddle) {
    EXPECT_THAT(strokesOf({5, 0, 5, 100, false}),
                ElementsAre(GuideStroke{4, 0, 4, 100, PenColour::White}, GuideStroke{6, 0, 6, 100, PenColour::White},
                            GuideStroke{5, 0, 5, 100, PenColour::Black}));
    EXPECT_THAT(strokesOf({0, 7, 50, 7, true}),
                ElementsAre(GuideStroke{0, 6, 50, 6, PenColour::White}, GuideStroke{0, 8, 50, 8, PenColour::White},
                            GuideStroke{0, 7, 50, 7, PenColour::Green}));
}

}  // namespace
}  // namespace voxmere::ui
