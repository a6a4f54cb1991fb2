#include "settings/settings.h"

#include <filesystem>

#include "log/log.h"
#include "settings/discovery.h"
#include "settings/dynamic.h"
#include "settings/files.h"
#include "settings/flags.h"
#include "settings/platform.h"
#include "settings/recognizer_names.h"
#include "settings/yaml_decode.h"

namespace voxmere::settings {
namespace {

std::string inConfigDirectory(const char* name) { return fromPath(std::filesystem::path("config") / name); }

const std::string googleCredentialsFileName = "secret_google_credentials.json";

void applyThresholdAndGapRules(SettingsData& settings) {
    if (settings.MicrophoneThreshold <= 0) {
        log::Info("Updating microphone threshold from {} to {}", settings.MicrophoneThreshold, 1000);
        settings.MicrophoneThreshold = 1000;
    }
    if (settings.UtteranceGapMilliseconds % 100 != 0) {
        const std::int64_t gap = settings.UtteranceGapMilliseconds / 100 * 100;
        log::Info("Updating microphone gap from {} to {}", settings.UtteranceGapMilliseconds, gap);
        settings.UtteranceGapMilliseconds = gap;
    }
}

MaybeError checkRecognizer(const SettingsData& settings) {
    const std::optional<RecognizerKind> kind = recognizerKind(settings.Recognizer);
    if (!kind) return makeError("Unknown recognizer in settings file: {}", settings.Recognizer);
    switch (*kind) {
    case RecognizerKind::Vosk:
        log::Info("Using vosk recognizer");
        break;
    case RecognizerKind::Deepgram:
        log::Info("Using deepgram recognizer");
        if (settings.DeepgramRecognizerConfig.SecretKey.empty()) {
            return makeError("Deepgram API key is missing from settings file.");
        }
        break;
    case RecognizerKind::GoogleV1:
    case RecognizerKind::GoogleV2: {
        const Result<bool> found = exists(googleCredentialsFileName);
        if (!found) return makeError("Could not check for existence of google credentials file: {}", found.error());
        if (!*found) {
            Error missing =
                makeError("Google credentials file {} does not exist in application directory", googleCredentialsFileName);
            log::Info("{}", missing);
            return missing;
        }
        log::Info("Found google credentials file");
        // The Google client libraries find the credentials through this variable.
        if (MaybeError error = setEnvironmentVariable("GOOGLE_APPLICATION_CREDENTIALS", googleCredentialsFileName)) {
            return error;
        }
        break;
    }
    case RecognizerKind::Pocketsphinx:
        log::Info("Using pocketsphinx recognizer");
        break;
    case RecognizerKind::WhisperCpp:
        log::Info("Using whispercpp recognizer");
        AudioDataFormat = AudioDataFormatFloat32;
        break;
    }
    return std::nullopt;
}

}  // namespace

SettingsData Settings;
AudioDataFormatType AudioDataFormat = AudioDataFormatInt16;

const std::string settingsFileName = inConfigDirectory("settings.yaml");
const std::string numbersFileName = inConfigDirectory("numbers.yaml");
const std::string modeFilesDirectory = inConfigDirectory("modes");

MaybeError readMainSettings() {
    log::Info("Reading main settings file: {}", settingsFileName);
    const Result<std::string> text = readFile(settingsFileName);
    if (!text) return text.error();
    Result<SettingsData> decoded = decodeYaml<SettingsData>(*text);
    if (!decoded) return decoded.error();
    SettingsData& loaded = *decoded;
    // Numbers and modes come from their own files, whatever this one says.
    loaded.NumericInterpretation = std::move(Settings.NumericInterpretation);
    loaded.Modes = std::move(Settings.Modes);
    Settings = std::move(loaded);

    applyThresholdAndGapRules(Settings);
    setDynamicSettings(Settings.MicrophoneThreshold, Settings.UtteranceGapMilliseconds);
    AudioDataFormat = AudioDataFormatInt16;
    return checkRecognizer(Settings);
}

MaybeError ReadNumberSettings() {
    log::Info("Reading number settings file: {}", numbersFileName);
    const Result<std::string> text = readFile(numbersFileName);
    if (!text) return text.error();
    Result<NumericData> numbers = decodeYaml<NumericData>(*text);
    if (!numbers) return numbers.error();
    Settings.NumericInterpretation = std::move(*numbers);
    return std::nullopt;
}

MaybeError Initialize(int argc, char** argv) {
    const Flags flags = parseCommandLine(argc, argv);
    if (MaybeError error = log::Initialize(flags.Verbose)) {
        return makeError(
            "Could not open the log file for writing. Please verify that you have installed the application in a "
            "directory that provides you read and write access to files. Error received: {}",
            *error);
    }
    log::Info("Voxmere Voice version: {}", Version);
    log::Info("Operating system: {}", OperatingSystem);
    if (MaybeError error = findDataDirectory(flags.DataDir)) return error;
    if (MaybeError error = readMainSettings()) return error;
    if (MaybeError error = ReadNumberSettings()) return error;
    return ReadModeFiles();
}

}  // namespace voxmere::settings
