#include "settings/settings.h"

#include <filesystem>

#include "log/log.h"
#include "settings/discovery.h"
#include "settings/dynamic.h"
#include "settings/files.h"
#include "settings/flags.h"
#include "settings/platform.h"
#include "settings/yaml_decode.h"

namespace voxmere::settings {
namespace {

std::string inConfigDirectory(const char* name) { return fromPath(std::filesystem::path("config") / name); }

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
    return std::nullopt;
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

MaybeError Initialize(int argc, char** argv, const RecognizerCheck& checkRecognizer) {
    const Flags flags = parseCommandLine(argc, argv);
    // An installed program keeps its log in the user's state folder; otherwise, and when the
    // search fails, the log is where the program was started.
    const Result<DataLocation> location = locateData(flags.DataDir);
    std::filesystem::path logDirectory;
    if (location && location->rule == DataRule::UserFolder) {
        logDirectory = location->logDirectory;
        std::error_code ignored;  // a folder that cannot be made fails the log's opening below
        std::filesystem::create_directories(logDirectory, ignored);
    }
    if (MaybeError error = log::Initialize(flags.Verbose, logDirectory)) {
        return makeError(
            "Could not open the log file for writing. Please verify that you have installed the application in a "
            "directory that provides you read and write access to files. Error received: {}",
            *error);
    }
    log::Info("Voxmere Voice version: {}", Version);
    log::Info("Operating system: {}", OperatingSystem);
    if (location && location->rule == DataRule::UserFolder) {
        if (MaybeError error = useUserFolder(*location)) return error;
    } else if (MaybeError error = findDataDirectory(flags.DataDir)) {
        return error;
    }
    if (MaybeError error = readMainSettings()) return error;
    if (MaybeError error = checkRecognizer(Settings)) return error;
    if (MaybeError error = ReadNumberSettings()) return error;
    return ReadModeFiles();
}

}  // namespace voxmere::settings
