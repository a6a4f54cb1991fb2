#include "log/log.h"
#include "recognizer/registry.h"

namespace voxmere::recognizer {
namespace {

MaybeError checkPocketsphinxSettings(const settings::SettingsData&) {
    log::Info("Using pocketsphinx recognizer");
    return std::nullopt;
}

}  // namespace

// Offline recognition with PocketSphinx against a grammar of the active commands
// (pocketsphinxRecognizerConfig).
extern const EngineDescription pocketsphinxEngine{"pocketsphinx", settings::AudioDataFormatInt16,
                                                  checkPocketsphinxSettings};

}  // namespace voxmere::recognizer
