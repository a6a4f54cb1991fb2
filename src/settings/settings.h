#pragma once
// The process-wide settings: finding the data directory and reading its settings, numbers and
// mode files. Filled once at start-up; afterwards only the interpreter's reload changes the
// numbers and the modes.

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "error/error.h"
#include "settings/dynamic.h"
#include "settings/settings_data.h"

namespace voxmere::settings {

inline constexpr int AudioSampleRate = 16000;
inline constexpr int AudioByteDepth = 2;
inline constexpr int AudioBuffersPerSecond = 10;
inline constexpr int AudioMaxBuffers = AudioBuffersPerSecond * 30;
inline constexpr int AudioSamplesPerBuffer = AudioSampleRate / AudioBuffersPerSecond;

enum AudioDataFormatType : int { AudioDataFormatInt16 = 0, AudioDataFormatFloat32 = 1 };

// As the build states it (the project version), e.g. "1.09".
inline constexpr const char* Version = VOXMERE_VERSION;

extern SettingsData Settings;
// Set while the settings are read, before any service starts; read-only afterwards.
extern AudioDataFormatType AudioDataFormat;

extern const std::string settingsFileName;
extern const std::string numbersFileName;
extern const std::string modeFilesDirectory;

// Checks the recognizer that the settings name and sets AudioDataFormat; the recognizer package
// knows the back ends.
using RecognizerCheck = std::function<MaybeError(const SettingsData&)>;

// Parses the command line, opens the log, finds the data directory (which becomes the working
// directory), reads the main settings, checks their recognizer, and reads the numbers and mode
// files.
MaybeError Initialize(int argc, char** argv, const RecognizerCheck& checkRecognizer);

// Reads config/settings.yaml into Settings, applies its rules and sets the dynamic settings.
MaybeError readMainSettings();

// Re-reads config/numbers.yaml; on failure the previous numbers stay.
MaybeError ReadNumberSettings();

// Whether a file in config/modes/ is a mode file: its name ends in ".yaml" and does not start
// with a dot, so that an editor's hidden files (swap and lock files, a temporary file saved by
// rename, ".#keys.yaml") are never read as modes.
bool isModeFileName(std::string_view fileName);

// Reads config/modes/*.yaml into Settings.Modes, writes the help pages and compiles the biases.
MaybeError ReadModeFiles();

// The warnings collected while reading mode files, separated by blank lines; empties the list.
std::string GetErrorMessages();

}  // namespace voxmere::settings
