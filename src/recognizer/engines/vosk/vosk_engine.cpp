#include "log/log.h"
#include "recognizer/registry.h"

namespace voxmere::recognizer {
namespace {

MaybeError checkVoskSettings(const settings::SettingsData&) {
    log::Info("Using vosk recognizer");
    return std::nullopt;
}

}  // namespace

// Offline recognition with a Vosk model directory (voskRecognizerConfig.model).
extern const EngineDescription voskEngine{"vosk", settings::AudioDataFormatInt16, checkVoskSettings};

}  // namespace voxmere::recognizer
