/*
 * Keeps what the toolbar, setup window and guide overlay show, free of any drawing. Changes arrive
 * through the setters, and views read the result.
 */
#include "ui/window_models.h"

#include <utility>

#include "settings/flags.h"

namespace voxmere::ui {

MicrophoneImage microphoneImage(MicrophoneState state) {
    switch (state) {
        case MicrophoneState::On: return MicrophoneImage::On;
        case MicrophoneState::Pause: return MicrophoneImage::Pause;
        case MicrophoneState::Unspecified:
        case MicrophoneState::Disable:
        case MicrophoneState::Off: break;
    }
    // Also reached by a value outside the enumeration. Without a default case, compilers can warn
    // when a new state is left out above.
    return MicrophoneImage::Off;
}

bool ToolbarModel::setLevel(int amplitude, bool isUtterance, int meterWidth, int meterHeight) {
    // Compared before the new level is stored, as the old one is needed for it.
    const bool changes =
        levelBarChanges(meterWidth, meterHeight, threshold_, level_, isUtterance_, amplitude, isUtterance);
    level_ = amplitude;
    isUtterance_ = isUtterance;
    return changes;
}

LevelBar ToolbarModel::levelBar(int meterWidth, int meterHeight) const {
    // The ui:: is needed because the member of the same name hides the free function.
    return ui::levelBar(meterWidth, meterHeight, threshold_, level_, isUtterance_);
}

SetupModel openedSetup(int threshold, int gap, bool startAtLogin, std::string message) {
    return {std::to_string(threshold), std::to_string(gap), std::move(message), startAtLogin};
}

std::string setupAboutLine() { return settings::ProgramNameAndVersion; }

// Keeps at most seven UTF-8 characters. For "12345678" the count is 7 when index 7 is reached, so
// "1234567" is returned; seven two-byte characters pass whole, all 14 bytes.
std::string setupFieldValue(const std::string& typed) {
    constexpr int MaximumCharacters = 7;
    int characters = 0;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        // Counts lead bytes only, so that a character is never cut in half.
        if ((static_cast<unsigned char>(typed[i]) & 0xC0) != 0x80 && characters++ == MaximumCharacters) {
            return typed.substr(0, i);
        }
    }
    return typed;
}

void GuideModel::open(GuideType type, const GuideRect& rectangle) {
    type_ = type;
    rectangle_ = rectangle;
}

void GuideModel::openScreen(std::vector<ScreenLabel> labels) {
    type_ = GuideType::Screen;
    labels_ = std::move(labels);
}

void GuideModel::update(GuideType type, const GuideRect& rectangle) {
    type_ = type;
    rectangle_ = rectangle;
}

// The rectangle keeps its last value; only the type and labels are reset.
void GuideModel::close() {
    type_ = GuideType::Unspecified;
    labels_.clear();
}

}  // namespace voxmere::ui
