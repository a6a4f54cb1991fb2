#include "log/log.h"
#include "recognizer/engines/deepgram/deepgram_protocol.h"
#include "recognizer/registry.h"

namespace voxmere::recognizer {
namespace {

MaybeError checkDeepgramSettings(const settings::SettingsData& settings) {
    log::Info("Using deepgram recognizer");
    if (settings.DeepgramRecognizerConfig.SecretKey.empty()) {
        return makeError("Deepgram API key is missing from settings file.");
    }
    // A wrong address is named now rather than when the first utterance is spoken.
    if (const auto endpoint = deepgram::serviceEndpoint(settings.DeepgramRecognizerConfig); !endpoint) {
        return makeError("Deepgram url in settings file cannot be used: {}", endpoint.error());
    }
    return std::nullopt;
}

}  // namespace

// Live transcription by the Deepgram service over one secure WebSocket (deepgramRecognizerConfig).
extern const EngineDescription deepgramEngine{"deepgram", settings::AudioDataFormatInt16, checkDeepgramSettings};

}  // namespace voxmere::recognizer
