/*
 * Pins down the pixel arithmetic of the toolbar, the setup window, the level meter and the text
 * panes. Sizes given for 96 DPI are scaled first and the layouts are built from the scaled values,
 * so the scaling test underlies the ones after it. The tests mix fully worked layouts with
 * relations that must hold at several DPIs and widths. Since the functions return plain values, no
 * display is needed.
 */
#include "ui/geometry.h"

#include <gtest/gtest.h>

namespace voxmere::ui {
namespace {

// At 96 DPI even an odd value passes through unchanged; elsewhere an odd result goes up to the
// next even number. So 4 at 120 DPI is 5 and becomes 6, and 250 at 144 is 375 and becomes 376.
TEST(AdjustForDPI, KeepsValueAt96AndMakesScaledValuesEven) {
    struct Case {
        int value, dpi, want;
    };
    for (const Case& c : {Case{4, 96, 4}, Case{5, 96, 5}, Case{4, 120, 6}, Case{4, 144, 6}, Case{10, 144, 16},
                          Case{26, 144, 40}, Case{250, 144, 376}, Case{48, 120, 60}, Case{4, 192, 8},
                          Case{15, 100, 16}}) {
        EXPECT_EQ(adjustForDPI(c.value, c.dpi), c.want) << c.value << " at " << c.dpi;
    }
}

// Odd heights go up to the next even number (63 to 64), and results stay within 48 to 100 for the
// toolbar and 10 to 20 for labels. An absent setting read as 0 therefore ends at the lower bound.
TEST(Settings, HeightsAreEvenedAndClamped) {
    EXPECT_EQ(wantHeightFromSetting(47), 48);
    EXPECT_EQ(wantHeightFromSetting(101), 100);
    EXPECT_EQ(wantHeightFromSetting(63), 64);
    EXPECT_EQ(wantHeightFromSetting(0), 48);
    EXPECT_EQ(labelHeightFromSetting(0), 10);
    EXPECT_EQ(labelHeightFromSetting(30), 20);
    EXPECT_EQ(labelHeightFromSetting(14), 14);
}

// Builds a toolbar as the tests need it: the window starts with height 0, and layoutToolbar fills
// in the height computed by toolbarHeight along with the controls.
PrimaryWindowGeometry toolbarAt(int dpi, int screenWidth = 1920, int wantHeight = 48) {
    PrimaryWindowGeometry g;
    g.wantHeight = wantHeight;
    g.window = {0, 0, screenWidth, 0};
    layoutToolbar(g, toolbarHeight(wantHeight, dpi), screenWidth, dpi);
    return g;
}

// Height 48 less two paddings of 4 leaves 40 for a full control, and two half controls with a
// padding between them take (40 - 4) / 2 = 18 each. The mode pane ends at 68 + 888 = 956, one
// padding before the middle at 960.
TEST(ToolbarGeometry, WorkedExampleAt96DPI) {
    const PrimaryWindowGeometry g = toolbarAt(96);
    EXPECT_EQ(g.controlPadding, 4);
    EXPECT_EQ(g.textPadding, 4);
    EXPECT_EQ(g.window, (ControlRectangle{0, 0, 1920, 48}));
    EXPECT_EQ(g.fullControl, 40);
    EXPECT_EQ(g.halfControl, 18);
    EXPECT_EQ(g.microphoneButton, (ControlRectangle{4, 4, 40, 40}));
    EXPECT_EQ(g.microphoneLevel, (ControlRectangle{48, 4, 16, 40}));
    EXPECT_EQ(g.modeEdit, (ControlRectangle{68, 4, 888, 40}));
    EXPECT_EQ(g.historyEdit, (ControlRectangle{960, 4, 934, 40}));
    EXPECT_EQ(g.closeButton, (ControlRectangle{1898, 4, 18, 18}));
    EXPECT_EQ(g.helpButton, (ControlRectangle{1898, 26, 18, 18}));
}

// The same sums on scaled sizes: at 120 DPI, 60 - 2 × 6 = 48 and (48 - 6) / 2 = 21.
TEST(ToolbarGeometry, ScaledExamples) {
    struct Case {
        int dpi, padding, height, full, half;
    };
    for (const Case& c : {Case{120, 6, 60, 48, 21}, Case{144, 6, 72, 60, 27}, Case{192, 8, 96, 80, 36}}) {
        const PrimaryWindowGeometry g = toolbarAt(c.dpi);
        EXPECT_EQ(g.controlPadding, c.padding) << c.dpi;
        EXPECT_EQ(g.window.h, c.height) << c.dpi;
        EXPECT_EQ(g.fullControl, c.full) << c.dpi;
        EXPECT_EQ(g.halfControl, c.half) << c.dpi;
    }
}

// Whatever the DPI and width, neighbours are one padding apart, the mode pane ends one padding
// before the middle of the screen and the right margin is one padding.
TEST(ToolbarGeometry, GapsAndMarginsAreOnePadding) {
    for (int dpi : {96, 120, 144, 168, 192}) {
        for (int width : {1366, 1920, 3840}) {
            const PrimaryWindowGeometry g = toolbarAt(dpi, width);
            const int p = g.controlPadding;
            // The first x past the rectangle, so subtracting it from a neighbour's x gives the gap
            // itself.
            const auto right = [](const ControlRectangle& r) { return r.x + r.w; };
            EXPECT_EQ(g.microphoneLevel.x - right(g.microphoneButton), p);
            EXPECT_EQ(g.modeEdit.x - right(g.microphoneLevel), p);
            EXPECT_EQ(right(g.modeEdit), width / 2 - p) << dpi << " " << width;
            EXPECT_EQ(g.historyEdit.x - right(g.modeEdit), p);
            EXPECT_EQ(g.closeButton.x - right(g.historyEdit), p);
            EXPECT_EQ(width - right(g.closeButton), p) << dpi << " " << width;
            EXPECT_EQ(g.helpButton.y - (g.closeButton.y + g.closeButton.h), p);
        }
    }
}

// The window is 70% of the screen width (1344 of 1920), centred, and starts where the toolbar ends
// at y 48. Rows stack downwards: 10 + 250 + 10 = 270 for the labels, 296 for the edits, 296 + 26 +
// 10 = 332 for the buttons, 382 for the check box and 408 for the About line.
TEST(SetupGeometry, At96DPI) {
    const SetupWindowGeometry s = layoutSetupWindow({0, 0, 1920, 48}, 1920, 96);
    EXPECT_EQ(s.controlPadding, 10);
    EXPECT_EQ(s.controlFontHeight, 20);
    EXPECT_EQ(s.statusHeight, 40);
    EXPECT_EQ(s.instructions, (ControlRectangle{10, 10, 1344 - 40, 250}));
    EXPECT_EQ(s.thresholdLabel, (ControlRectangle{10, 270, 300, 26}));
    EXPECT_EQ(s.thresholdEdit, (ControlRectangle{10, 296, 100, 26}));
    EXPECT_EQ(s.gapLabel, (ControlRectangle{320, 270, 300, 26}));
    EXPECT_EQ(s.gapEdit, (ControlRectangle{320, 296, 100, 26}));
    EXPECT_EQ(s.saveButton, (ControlRectangle{672 - 20 - 70, 332, 70, 40}));
    EXPECT_EQ(s.closeButton, (ControlRectangle{672 + 20, 332, 70, 40}));
    // The check box and the About line below the buttons, one padding after them.
    EXPECT_EQ(s.startAtLoginBox, (ControlRectangle{10, 382, 300, 26}));
    EXPECT_EQ(s.about, (ControlRectangle{10, 408, 1344 - 40, 26}));
    EXPECT_EQ(s.window, (ControlRectangle{960 - 672, 48, 1344, 332 + 80 + 40 + 52}));
}

// Each size is scaled and evened before it is added up: padding 10 becomes 16, row height 26
// becomes 40, and 250 becomes 376. The labels thus start at 16 + 376 + 16 = 408, and the buttons
// at 408 + 40 + 40 + 16 = 504.
TEST(SetupGeometry, At144DPI) {
    const SetupWindowGeometry s = layoutSetupWindow({0, 0, 2000, 72}, 2000, 144);
    EXPECT_EQ(s.controlPadding, 16);
    EXPECT_EQ(s.thresholdLabel.h, 40);
    EXPECT_EQ(s.instructions.h, 376);
    EXPECT_EQ(s.thresholdLabel.y, 376 + 32);
    EXPECT_EQ(s.saveButton.y, 376 + 48 + 80);
    EXPECT_EQ(s.about.y, s.saveButton.y + 60 + 16 + 40);
    EXPECT_EQ(s.window.y, 72);
    EXPECT_EQ(s.window.w, 1400);
    EXPECT_EQ(s.window.x, 1000 - 700);
}

// Full scale is twice the threshold. Level 250 at threshold 500 fills 250 / 1000 of 40 pixels, so
// the top is at 30; level 1 at threshold 3 fills 6.67, cut to 6, so the top is at 34. Levels
// beyond full scale stop at the top of the meter.
TEST(LevelBar, ThresholdSitsInTheMiddle) {
    struct Case {
        int threshold, level;
        bool bar;
        int top;
    };
    // meter 16 wide, 40 high: the mark is 19..21
    for (const Case& c : {Case{0, 500, false, 0}, Case{500, 0, true, 40}, Case{500, 500, true, 20},
                          Case{500, 1500, true, 0}, Case{500, 1000, true, 0}, Case{500, 250, true, 30},
                          Case{3, 1, true, 34}}) {
        const LevelBar bar = levelBar(16, 40, c.threshold, c.level, true);
        EXPECT_EQ(bar.markTop, 19);
        EXPECT_EQ(bar.markBottom, 21);
        EXPECT_EQ(bar.bar, c.bar) << c.threshold << " " << c.level;
        // A threshold of 0 gives no scale and so no bar, though the mark is still placed; the
        // bar's edges mean nothing then.
        if (!c.bar) continue;
        EXPECT_EQ(bar.barTop, c.top) << c.threshold << " " << c.level;
        EXPECT_EQ(bar.barLeft, 3);
        EXPECT_EQ(bar.barRight, 14);
        EXPECT_EQ(bar.barBottom, 40);
    }
    EXPECT_TRUE(levelBar(16, 40, 10, 5, true).utterance);
    EXPECT_FALSE(levelBar(16, 40, 10, 5, false).utterance);
}

// Levels count as equal when they fill the same whole pixels: 100 and 110 both give 4, while 125
// gives 5. Both 1000 and 5000 fill the meter. A changed utterance flag counts by itself, but not
// at threshold 0, where there is no bar to show it.
TEST(LevelBar, ChangesOnlyWhenWhatTheMeterShowsChanges) {
    struct Case {
        int threshold, level;
        bool utterance;
        int newLevel;
        bool newUtterance;
        bool changes;
    };
    // meter 16 wide, 40 high, full scale at twice the threshold: 25 units a pixel at 500
    for (const Case& c : {Case{500, 100, false, 100, false, false}, Case{500, 100, false, 110, false, false},
                          Case{500, 100, false, 125, false, true}, Case{500, 100, false, 100, true, true},
                          Case{500, 1000, true, 5000, true, false}, Case{500, 0, false, 24, false, false},
                          Case{500, 0, false, 25, false, true}, Case{0, 100, false, 900, true, false}}) {
        EXPECT_EQ(levelBarChanges(16, 40, c.threshold, c.level, c.utterance, c.newLevel, c.newUtterance), c.changes)
            << c.threshold << " " << c.level << " -> " << c.newLevel;
    }
}

TEST(PaneLines, BottomMarginLeavesWholeLinesAboveIt) {
    struct Case {
        int pane, padding, line, want;
    };
    // 40 high with padding 4 and lines of 17: two lines, and the 2 pixels left go to the bottom.
    for (const Case& c : {Case{40, 4, 17, 6}, Case{40, 4, 18, 4}, Case{40, 4, 12, 4}, Case{60, 6, 17, 9},
                          Case{40, 4, 36, 4}, Case{40, 4, 37, 4}, Case{40, 4, 0, 4}}) {
        // For 60, 6 and 17, the 54 pixels above the padding hold three lines, 51 pixels, so the
        // margin is 9. A line of 37 does not fit into 36, and a height of 0 gives no line to
        // count; both fall back to the plain padding.
        const int margin = wholeLineBottomMargin(c.pane, c.padding, c.line);
        EXPECT_EQ(margin, c.want) << c.pane << " " << c.padding << " " << c.line;
        // The text above the margin is a whole number of lines whenever one fits.
        if (c.line > 0 && c.pane - c.padding >= c.line) {
            // The condition above also keeps a line height of 0 out of this modulo.
            EXPECT_EQ((c.pane - margin) % c.line, 0);
        }
    }
}

}  // namespace
}  // namespace voxmere::ui
