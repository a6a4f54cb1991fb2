// The timing of clicks, drags and scrolling, written once above the operating systems' events.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "input/input.h"

namespace voxmere::input {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Records the single events and the pauses between them instead of sending and sleeping.
class RecordingDevice final : public EventDevice {
public:
    // Keys and text are ignored because these tests compare only pointer events and pauses.
    void keyToggle(std::string_view, bool) override {}
    void keyTap(std::string_view, bool) override {}
    void typeText(std::string_view) override {}
    Point screenSize() override { return {1920, 1080}; }
    Point pointerPosition() override { return pointer; }
    // The target is stored so that pointerPosition returns it, which lets a relative move start
    // from where the last move ended.
    void moveTo(Point target) override {
        pointer = target;
        events.push_back(fmt::format("move {},{}", target.x, target.y));
    }
    Result<std::string> clipboardText() override { return std::string(); }
    MaybeError openInBrowser(const std::string&) override { return std::nullopt; }

    std::vector<std::string> events;
    std::vector<double> randomPauses;
    Point pointer{100, 100};

protected:
    void buttonEvent(Button button, bool down) override {
        const char* name = button == Button::Left ? "left" : button == Button::Right ? "right" : "middle";
        events.push_back(fmt::format("{} {}", name, down ? "down" : "up"));
    }
    void wheelNotch(int direction) override { events.push_back(direction > 0 ? "notch up" : "notch down"); }
    // Fixed pauses are recorded with their length, so tests can compare them exactly. A random one
    // gets the same text whatever its length, which keeps the list of events predictable.
    void sleep(double milliseconds) override {
        // The drag's pauses between steps are random below 1.5 ms; the others are fixed.
        if (milliseconds < 1.5) {
            randomPauses.push_back(milliseconds);
            events.push_back("step pause");
        } else {
            events.push_back(fmt::format("pause {}", milliseconds));
        }
    }
};

// A double click is two complete clicks with 200 ms between them. No pause follows the last
// release, so a single click gives exactly three entries.
TEST(EventDevice, ClicksPressAndReleaseWithTheirPauses) {
    struct Case {
        Button button;
        bool doubleClick;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {Button::Left, false, {"left down", "pause 5", "left up"}},
        {Button::Right, false, {"right down", "pause 5", "right up"}},
        {Button::Middle, true,
         {"middle down", "pause 5", "middle up", "pause 200", "middle down", "pause 5", "middle up"}},
    };
    for (const Case& c : cases) {
        // Each case gets its own device, so events from one click cannot show up in the next
        // comparison.
        RecordingDevice device;
        device.click(c.button, c.doubleClick);
        EXPECT_THAT(device.events, ElementsAreArray(c.events)) << c.events.front();
    }
}

// The first argument gives the direction by its sign alone, the second the number of notches: (-3,
// 1) sends one notch down, not three. The last notch is followed by a pause too, and a count of 0
// sends nothing at all.
TEST(EventDevice, WheelSendsEachNotchThenWaits) {
    RecordingDevice device;
    device.wheel(1, 2);
    device.wheel(-3, 1);
    device.wheel(1, 0);
    EXPECT_THAT(device.events, ElementsAre("notch up", "pause 10", "notch up", "pause 10", "notch down", "pause 10"));
}

// The pointer starts at 100,100, so a move by -30,7 must arrive as one absolute move to 70,107.
// Pressing the button alone adds no pause.
TEST(EventDevice, RelativeMovesAreAbsoluteAndExact) {
    RecordingDevice device;
    device.moveBy({-30, 7});
    device.leftButton(true);
    EXPECT_THAT(device.events, ElementsAre("move 70,107", "left down"));
}

}  // namespace
}  // namespace voxmere::input
