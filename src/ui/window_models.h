#pragma once
// What the toolbar, the setup window and the guide overlay show, kept apart from any toolkit:
// every window layer draws these models, so the rules of what is shown live here once and are
// tested without a display. Each model is used on the window thread only.

#include <string>
#include <utility>
#include <vector>

#include "ui/geometry.h"
#include "ui/window_types.h"

namespace voxmere::ui {

// The picture on the microphone button.
enum class MicrophoneImage : int { Off = 0, On = 1, Pause = 2 };

// Until a recognizer is ready, and while the settings keep the microphone disabled, the button
// shows "off": the microphone is not listening.
MicrophoneImage microphoneImage(MicrophoneState state);

class ToolbarModel {
public:
    void setMicrophone(MicrophoneState state) { microphone_ = state; }
    MicrophoneState microphone() const { return microphone_; }
    MicrophoneImage image() const { return microphoneImage(microphone_); }

    void setThreshold(int threshold) { threshold_ = threshold; }
    int threshold() const { return threshold_; }
    // Takes a new level; true when the meter, width × height pixels, now shows something else.
    bool setLevel(int amplitude, bool isUtterance, int meterWidth, int meterHeight);
    int level() const { return level_; }
    bool isUtterance() const { return isUtterance_; }
    // The meter's drawing at width × height pixels.
    LevelBar levelBar(int meterWidth, int meterHeight) const;

    void setModes(std::string text) { modes_ = std::move(text); }
    const std::string& modes() const { return modes_; }
    void appendHistory(const std::string& text) { history_ += text; }
    const std::string& history() const { return history_; }

private:
    MicrophoneState microphone_ = MicrophoneState::Unspecified;
    int threshold_ = 0;
    int level_ = 0;
    bool isUtterance_ = false;
    std::string modes_;
    std::string history_;
};

// The setup window's two fields, its status bar and its start-at-login check box.
struct SetupModel {
    std::string threshold;
    std::string gap;
    std::string status;
    bool startAtLogin = false;
    bool operator==(const SetupModel&) const = default;
};

// Filled when the window opens: the stored values, and the message (often none) in the status.
SetupModel openedSetup(int threshold, int gap, bool startAtLogin, std::string message);

// The setup window's About line: the program and its version, as "voxmere --version" says them.
std::string setupAboutLine();

// What a save reads of a field: its first seven characters, which is more than any valid value
// has, so that a pasted page of text never reaches the settings.
std::string setupFieldValue(const std::string& typed);

// The guide the overlay shows; Unspecified is the hidden overlay.
class GuideModel {
public:
    void open(GuideType type, const GuideRect& rectangle);
    void openScreen(std::vector<ScreenLabel> labels);
    void update(GuideType type, const GuideRect& rectangle);
    // Hidden, its labels forgotten.
    void close();

    bool shown() const { return type_ != GuideType::Unspecified; }
    GuideType type() const { return type_; }
    const GuideRect& rectangle() const { return rectangle_; }
    const std::vector<ScreenLabel>& labels() const { return labels_; }

private:
    GuideType type_ = GuideType::Unspecified;
    GuideRect rectangle_;
    std::vector<ScreenLabel> labels_;
};

}  // namespace voxmere::ui
