#pragma once
// Every recognizer back end, registered once by its folder under engines/: the name the settings
// file gives it, the audio format it takes, what it needs from the settings, and how to create it.
// The settings loader and the factory both read this list.

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "error/error.h"
#include "recognizer/recognizer.h"
#include "settings/settings.h"

namespace voxmere::recognizer {

// Each engine takes its own record from the settings.
using BackendFactory = std::unique_ptr<Recognizer> (*)(const settings::SettingsData&);

// What an engine's folder always builds, whether or not this build has the engine itself.
struct EngineDescription {
    std::string_view name;  // as the settings file's recognizer value gives it
    settings::AudioDataFormatType audioFormat;
    // Checks and logs what the back end needs from the settings.
    MaybeError (*checkSettings)(const settings::SettingsData&);
};

struct Backend : EngineDescription {
    // Null when this build lacks the back end.
    BackendFactory create;
};

// In the order of engines/CMakeLists.txt.
std::span<const Backend> backends();

// The back end that the name stands for; null for a name that is no recognizer's.
const Backend* findBackend(std::string_view name);

// Checks the recognizer that the settings choose: a known name, built into this program, with
// what it needs. Answers the audio format it takes, for the microphone.
Result<settings::AudioDataFormatType> checkChosenRecognizer(const settings::SettingsData& settings);

}  // namespace voxmere::recognizer
