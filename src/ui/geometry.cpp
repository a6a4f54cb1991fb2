/*
 * Computes layouts and the level meter from plain numbers, without stored state. Base sizes are
 * scaled by adjustForDPI first, and controls are then placed by adding up the sizes and paddings
 * before them. layoutToolbar reads the window width from the geometry it fills, so that must be
 * set beforehand.
 */
#include "ui/geometry.h"

#include <algorithm>

namespace voxmere::ui {
namespace {

int makeEven(int value) { return value % 2 != 0 ? value + 1 : value; }

}  // namespace

int adjustForDPI(int value, int dpi) {
    if (dpi == DefaultDPI) return value;
    // Integer arithmetic: the same truncation as value × (dpi ÷ 96) without rounding error.
    return makeEven(static_cast<int>(static_cast<std::int64_t>(value) * dpi / DefaultDPI));
}

int wantHeightFromSetting(std::int64_t userInterfaceHeight) {
    std::int64_t height = userInterfaceHeight;
    if (height % 2 != 0) height += 1;
    // Both bounds are even, so clamping after the rounding keeps the result even: 101 becomes 102,
    // then 100.
    return static_cast<int>(std::clamp<std::int64_t>(height, 48, 100));
}

int labelHeightFromSetting(std::int64_t labelFontHeight) {
    return static_cast<int>(std::clamp<std::int64_t>(labelFontHeight, 10, 20));
}

int toolbarHeight(int wantHeight, int dpi) { return adjustForDPI(wantHeight, dpi); }

int wholeLineBottomMargin(int paneHeight, int padding, int lineHeight) {
    const int text = paneHeight - padding;
    if (lineHeight <= 0 || text < lineHeight) return padding;
    // A pane of 48 with padding 4 leaves 44 for text; lines of 20 leave 4 over, so the margin is
    // 8.
    return padding + text % lineHeight;
}

void layoutToolbar(PrimaryWindowGeometry& g, int h, int screenWidth, int dpi) {
    const int p = adjustForDPI(4, dpi);
    g.window.h = h;
    g.textPadding = p;
    g.controlPadding = p;
    const int full = h - 2 * p;
    // Two half controls and the padding between them are as high as a full one: h 48 and p 4 give
    // 18 + 4 + 18 = 40.
    const int half = (h - 3 * p) / 2;
    const int m = screenWidth / 2 - full - 8 * p;
    // The history pane takes the remaining width, so the small buttons end one padding before the
    // window's right edge.
    const int hw = g.window.w - (full + 10 * p + m + half);
    g.fullControl = full;
    g.halfControl = half;
    g.microphoneButton = {p, p, full, full};
    g.microphoneLevel = {full + 2 * p, p, 4 * p, full};
    g.modeEdit = {full + 7 * p, p, m, full};
    g.historyEdit = {full + 8 * p + m, p, hw, full};
    g.closeButton = {full + 9 * p + m + hw, p, half, half};
    g.helpButton = {full + 9 * p + m + hw, 2 * p + half, half, half};
}

SetupWindowGeometry layoutSetupWindow(const ControlRectangle& toolbar, int screenWidth, int dpi) {
    SetupWindowGeometry s;
    const int w = static_cast<int>(0.7 * toolbar.w);
    const int k = adjustForDPI(10, dpi);
    const int e = adjustForDPI(26, dpi);
    const int labelWidth = adjustForDPI(300, dpi);
    const int editWidth = adjustForDPI(100, dpi);
    const int buttonWidth = adjustForDPI(70, dpi);
    const int j = adjustForDPI(40, dpi);
    const int i = adjustForDPI(250, dpi);
    s.controlPadding = k;
    s.controlFontHeight = adjustForDPI(20, dpi);
    s.statusHeight = j;
    s.instructions = {k, k, w - 4 * k, i};
    s.thresholdLabel = {k, i + 2 * k, labelWidth, e};
    s.thresholdEdit = {k, i + 2 * k + e, editWidth, e};
    s.gapLabel = {labelWidth + 2 * k, i + 2 * k, labelWidth, e};
    s.gapEdit = {labelWidth + 2 * k, i + 2 * k + e, editWidth, e};
    s.saveButton = {w / 2 - 2 * k - buttonWidth, i + 3 * k + 2 * e, buttonWidth, j};
    s.closeButton = {w / 2 + 2 * k, s.saveButton.y, buttonWidth, j};
    s.startAtLoginBox = {k, s.saveButton.y + j + k, labelWidth, e};
    s.about = {k, s.startAtLoginBox.y + e, w - 4 * k, e};
    s.window = {screenWidth / 2 - w / 2, toolbar.y + toolbar.h, w, s.saveButton.y + 2 * j + 4 * k + 2 * e};
    return s;
}

LevelBar levelBar(int w, int b, int threshold, int level, bool isUtterance) {
    LevelBar bar;
    bar.markTop = b / 2 - 1;
    bar.markBottom = b / 2 + 1;
    if (threshold <= 0) return bar;
    // Full scale is twice the threshold, so a level at the threshold reaches the mark at half
    // height and louder ones stop at the top. With b 40 and threshold 500, level 250 gives barTop
    // 30.
    const std::int64_t fullScale = 2 * static_cast<std::int64_t>(threshold);
    const std::int64_t amplitude = std::min<std::int64_t>(level, fullScale);
    bar.bar = true;
    bar.barLeft = 3;
    bar.barRight = w - 2;
    bar.barTop = b - static_cast<int>(static_cast<double>(b) * static_cast<double>(amplitude) /
                                      static_cast<double>(fullScale));
    bar.barBottom = b;
    bar.utterance = isUtterance;
    return bar;
}

bool levelBarChanges(int w, int b, int threshold, int level, bool isUtterance, int newLevel,
                     bool newIsUtterance) {
    // Compares what is drawn, not the levels: with b 40 and threshold 500, levels 250 and 260 both
    // give barTop 30.
    return levelBar(w, b, threshold, level, isUtterance) !=
           levelBar(w, b, threshold, newLevel, newIsUtterance);
}

}  // namespace voxmere::ui
