#include "log/log.h"
#include "recognizer/registry.h"

namespace voxmere::recognizer {
namespace {

MaybeError checkWhisperCppSettings(const settings::SettingsData&) {
    log::Info("Using whispercpp recognizer");
    return std::nullopt;
}

}  // namespace

// Offline transcription with a whisper.cpp model file (whisperCppRecognizerConfig.model); the
// model takes samples as floats.
extern const EngineDescription whisperCppEngine{"whispercpp", settings::AudioDataFormatFloat32,
                                                checkWhisperCppSettings};

}  // namespace voxmere::recognizer
