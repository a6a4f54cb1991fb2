#include <string>

#include "log/log.h"
#include "recognizer/registry.h"
#include "settings/files.h"
#include "settings/platform.h"

namespace voxmere::recognizer {
namespace {

const std::string googleCredentialsFileName = "secret_google_credentials.json";

MaybeError checkGoogleSettings(const settings::SettingsData&) {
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

}  // namespace

// Google Speech V1 streaming recognition over gRPC (googleV1RecognizerConfig).
extern const EngineDescription googleV1Engine{"google_v1", settings::AudioDataFormatInt16, checkGoogleSettings};
// Google Speech V2 over gRPC against a recognizer resource in the user's project
// (googleV2RecognizerConfig).
extern const EngineDescription googleV2Engine{"google_v2", settings::AudioDataFormatInt16, checkGoogleSettings};

}  // namespace voxmere::recognizer
