/*
 * Checks the state that stands behind the toolbar, setup and guide windows without creating a
 * window. Each test feeds a model or a free function plain values and compares what it would show:
 * an image, a text, a rectangle, labels. The toolbar and guide tests make several calls on one
 * object, so their order matters.
 */
#include "ui/window_models.h"

#include <gtest/gtest.h>

namespace voxmere::ui {
namespace {

TEST(MicrophoneImage, ShowsOffUnlessListening) {
    const std::pair<MicrophoneState, MicrophoneImage> cases[] = {
        {MicrophoneState::Unspecified, MicrophoneImage::Off}, {MicrophoneState::Disable, MicrophoneImage::Off},
        {MicrophoneState::On, MicrophoneImage::On},           {MicrophoneState::Off, MicrophoneImage::Off},
        {MicrophoneState::Pause, MicrophoneImage::Pause},
    };
    // The state's number is printed on failure, since the loop gives each case the same line.
    for (const auto& [state, image] : cases) EXPECT_EQ(microphoneImage(state), image) << static_cast<int>(state);
    ToolbarModel toolbar;
    EXPECT_EQ(toolbar.image(), MicrophoneImage::Off);
    toolbar.setMicrophone(MicrophoneState::Pause);
    EXPECT_EQ(toolbar.image(), MicrophoneImage::Pause);
}

// A meter 16 × 40 with the threshold 500 in its middle: the level's bar grows with the level.
TEST(ToolbarModel, ALevelRedrawsTheMeterOnlyWhenTheBarChanges) {
    ToolbarModel toolbar;
    toolbar.setThreshold(500);
    // The result says whether the meter needs redrawing, so the same level and flag a second time
    // give false.
    EXPECT_TRUE(toolbar.setLevel(500, false, 16, 40));
    EXPECT_FALSE(toolbar.setLevel(500, false, 16, 40));
    EXPECT_TRUE(toolbar.setLevel(500, true, 16, 40));  // the bar turns green
    // The utterance flag is stored as passed, not derived: level 100 is below the threshold of
    // 500, yet isUtterance() stays true.
    EXPECT_TRUE(toolbar.setLevel(100, true, 16, 40));
    EXPECT_EQ(toolbar.level(), 100);
    EXPECT_TRUE(toolbar.isUtterance());
    EXPECT_EQ(toolbar.levelBar(16, 40), levelBar(16, 40, 500, 100, true));
}

TEST(ToolbarModel, ModesAreReplacedAndHistoryGrows) {
    ToolbarModel toolbar;
    toolbar.setModes("States: a\nModes: b");
    // The whole text is replaced, so the empty States line does not keep the earlier "a".
    toolbar.setModes("States: \nModes: c");
    EXPECT_EQ(toolbar.modes(), "States: \nModes: c");
    toolbar.appendHistory("\n1. one -> ");
    // Pieces are joined as they come; line breaks are the caller's.
    toolbar.appendHistory("One");
    toolbar.appendHistory("\n2. two");
    EXPECT_EQ(toolbar.history(), "\n1. one -> One\n2. two");
}

TEST(SetupModel, OpensWithTheStoredValuesAndTheMessage) {
    EXPECT_EQ(openedSetup(500, 1000, false, ""), (SetupModel{"500", "1000", "", false}));
    // Negative and zero values are shown unchanged, not clamped.
    EXPECT_EQ(openedSetup(-3, 0, true, "saved"), (SetupModel{"-3", "0", "saved", true}));
}

TEST(SetupModel, TheAboutLineNamesTheProgramAndItsVersion) {
    EXPECT_EQ(setupAboutLine(), std::string("Voxmere Voice ") + VOXMERE_VERSION);
}

TEST(SetupModel, ASaveReadsSevenCharactersOfAField) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"800", "800"},
        {"1234567", "1234567"},
        {"123456789", "1234567"},
        {" 15 00 x", " 15 00 "},
        {"ümlauts and more", "ümlauts"},  // characters, not bytes, and none cut in half
        {"日本語日本語日本語", "日本語日本語日"},
    };
    for (const auto& [typed, read] : cases) EXPECT_EQ(setupFieldValue(typed), read) << typed;
}

TEST(GuideModel, OpensUpdatesAndClosesForgettingItsLabels) {
    GuideModel guide;
    EXPECT_FALSE(guide.shown());
    guide.open(GuideType::Grid, {0, 0, 1920, 1080});
    EXPECT_TRUE(guide.shown());
    guide.update(GuideType::Grid, {1280, 0, 1920, 360});
    EXPECT_EQ(guide.type(), GuideType::Grid);
    EXPECT_EQ(guide.rectangle(), (GuideRect{1280, 0, 1920, 360}));

    // No close is needed before changing to another type.
    guide.openScreen({{"1", 10, 20}, {"2", 30, 40}});
    EXPECT_EQ(guide.type(), GuideType::Screen);
    EXPECT_EQ(guide.labels(), (std::vector<ScreenLabel>{{"1", 10, 20}, {"2", 30, 40}}));
    guide.close();
    EXPECT_FALSE(guide.shown());
    EXPECT_TRUE(guide.labels().empty());

    // An update alone shows a closed guide again.
    guide.update(GuideType::Vertical, {5, 6, 7, 8});
    EXPECT_TRUE(guide.shown());
    EXPECT_EQ(guide.type(), GuideType::Vertical);
}

}  // namespace
}  // namespace voxmere::ui
