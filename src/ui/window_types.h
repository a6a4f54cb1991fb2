#pragma once
// The window layer's own enumerations and records (numbered as the window layer numbers them,
// which differs from the UI service's MicrophoneState).

#include <string>

namespace voxmere::ui {

enum WindowMicrophoneState : int {
    MICROPHONE_STATE_UNSPECIFIED = 0,
    MICROPHONE_STATE_ON = 1,
    MICROPHONE_STATE_OFF = 2,
    MICROPHONE_STATE_PAUSE = 3,
};

enum WindowGuideType : int {
    GUIDE_TYPE_UNSPECIFIED = 0,
    GUIDE_TYPE_GRID = 1,
    GUIDE_TYPE_HORIZONTAL = 2,
    GUIDE_TYPE_VERTICAL = 3,
    GUIDE_TYPE_SCREEN = 4,
};

// One label of the screen guide; the text is owned by whoever holds the label.
struct ScreenLabel {
    std::string text;
    int x = 0;
    int y = 0;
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
