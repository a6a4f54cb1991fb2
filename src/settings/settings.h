#pragma once
// Finding the data directory and reading its settings, numbers and mode files into values. What
// is read at start-up is one immutable snapshot that main hands to each service; the interpreter
// re-reads the numbers and the modes into its own copy.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "error/error.h"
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

// The settings as read at start-up, shared by every service that needs them and changed by none.
using SettingsSnapshot = std::shared_ptr<const SettingsData>;

extern const std::string settingsFileName;
extern const std::string numbersFileName;
extern const std::string modeFilesDirectory;

// Checks the recognizer that the settings name; the recognizer package knows the back ends.
using RecognizerCheck = std::function<MaybeError(const SettingsData&)>;

// Parses the command line, opens the log, finds the data directory (which becomes the working
// directory), reads the main settings into settings, checks their recognizer, and reads the
// numbers and mode files. After a failure settings keeps what was read: the toolbar that shows
// the error still takes its height from the settings file.
MaybeError Initialize(int argc, char** argv, const RecognizerCheck& checkRecognizer, SettingsData& settings);

// Reads config/settings.yaml and applies its rules; the numbers and the modes are left empty.
Result<SettingsData> readMainSettings();

// Re-reads config/numbers.yaml into settings; on failure the previous numbers stay.
MaybeError ReadNumberSettings(SettingsData& settings);

// Whether a file in config/modes/ is a mode file: its name ends in ".yaml" and does not start
// with a dot, so that an editor's hidden files (swap and lock files, a temporary file saved by
// rename, ".#keys.yaml") are never read as modes.
bool isModeFileName(std::string_view fileName);

// Reads config/modes/*.yaml into settings.Modes, writes the help pages and compiles the biases.
MaybeError ReadModeFiles(SettingsData& settings);

// The warnings collected while reading mode files, separated by blank lines; empties the list.
std::string GetErrorMessages();

}  // namespace voxmere::settings
