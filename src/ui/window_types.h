#pragma once
// The states and records that the UI service, the window models and the window layers share:
// one enumeration per idea, numbered once, from the service's requests down to the drawing.

#include <string>

namespace voxmere::ui {

enum class MicrophoneState : int {
    Unspecified = 0,  // starting up: no recognizer has reported ready yet
    Disable = 1,      // the settings failed; the microphone cannot be used
    On = 2,
    Off = 3,
    Pause = 4,        // listening, the interpreter paused
};

enum class GuideType : int {
    Unspecified = 0,  // no guide: the overlay is hidden
    Grid = 1,
    Horizontal = 2,
    Vertical = 3,
    Screen = 4,
};

// One label of the screen guide; the text is owned by whoever holds the label.
struct ScreenLabel {
    std::string text;
    int x = 0;
    int y = 0;
    bool operator==(const ScreenLabel&) const = default;
};

// A rectangle as the guide messages carry it: right = x + width, bottom = y + height.
struct GuideRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const GuideRect&) const = default;
};

}  // namespace voxmere::ui
