#include "recognizer/registry.h"

#include <array>
#include <string>

#include "log/log.h"
#include "recognizer/backends.h"
#include "recognizer/deepgram/deepgram_protocol.h"
#include "settings/files.h"
#include "settings/platform.h"

namespace voxmere::recognizer {
namespace {

using settings::AudioDataFormatFloat32;
using settings::AudioDataFormatInt16;
using settings::SettingsData;

const std::string googleCredentialsFileName = "secret_google_credentials.json";

MaybeError checkVoskSettings(const SettingsData&) {
    log::Info("Using vosk recognizer");
    return std::nullopt;
}

MaybeError checkDeepgramSettings(const SettingsData& settings) {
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

MaybeError checkGoogleSettings(const SettingsData&) {
    const Result<bool> found = settings::exists(googleCredentialsFileName);
    if (!found) return makeError("Could not check for existence of google credentials file: {}", found.error());
    if (!*found) {
        Error missing =
            makeError("Google credentials file {} does not exist in application directory", googleCredentialsFileName);
        log::Info("{}", missing);
        return missing;
    }
    log::Info("Found google credentials file");
    // The Google clients find the credentials through this variable.
    return settings::setEnvironmentVariable("GOOGLE_APPLICATION_CREDENTIALS", googleCredentialsFileName);
}

MaybeError checkWhisperCppSettings(const SettingsData&) {
    log::Info("Using whispercpp recognizer");
    return std::nullopt;
}

MaybeError checkPocketsphinxSettings(const SettingsData&) {
    log::Info("Using pocketsphinx recognizer");
    return std::nullopt;
}

const std::array<Backend, 6>& allBackends() {
    static const std::array<Backend, 6> list{{
        {"vosk", AudioDataFormatInt16, checkVoskSettings, createVoskRecognizer},
        {"deepgram", AudioDataFormatInt16, checkDeepgramSettings, createDeepgramRecognizer},
        {"google_v1", AudioDataFormatInt16, checkGoogleSettings, createGoogleV1Recognizer},
        {"google_v2", AudioDataFormatInt16, checkGoogleSettings, createGoogleV2Recognizer},
        {"whispercpp", AudioDataFormatFloat32, checkWhisperCppSettings, createWhisperCppRecognizer},
        {"pocketsphinx", AudioDataFormatInt16, checkPocketsphinxSettings, createPocketsphinxRecognizer},
    }};
    return list;
}

std::string builtNames() {
    std::string names;
    for (const Backend& backend : backends()) {
        if (!backend.create) continue;
        if (!names.empty()) names += ", ";
        names += backend.name;
    }
    return names;
}

}  // namespace

std::span<const Backend> backends() { return allBackends(); }

const Backend* findBackend(std::string_view name) {
    for (const Backend& backend : backends()) {
        if (backend.name == name) return &backend;
    }
    return nullptr;
}

MaybeError checkChosenRecognizer(const SettingsData& settings) {
    settings::AudioDataFormat = AudioDataFormatInt16;
    const Backend* backend = findBackend(settings.Recognizer);
    if (!backend) return makeError("Unknown recognizer in settings file: {}", settings.Recognizer);
    if (!backend->create) {
        return makeError("The {} recognizer is not available in this build. Please choose one of: {}",
                         backend->name, builtNames());
    }
    if (MaybeError error = backend->checkSettings(settings)) return error;
    settings::AudioDataFormat = backend->audioFormat;
    return std::nullopt;
}

}  // namespace voxmere::recognizer
