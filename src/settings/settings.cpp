/*
 * Brings the program from its command line to complete settings. Initialize runs the steps in a
 * fixed order and stops at the first error: flags, log, data directory, main settings, recognizer
 * check, numbers, modes. The order matters because the readers write to the log and use file names
 * relative to the data directory. The main settings and the numbers are each decoded from a YAML
 * file of their own, and the modes are left to ReadModeFiles.
 */
#include "settings/settings.h"

#include <filesystem>

#include "log/log.h"
#include "settings/discovery.h"
#include "settings/files.h"
#include "settings/flags.h"
#include "settings/platform.h"
#include "settings/yaml_decode.h"

namespace voxmere::settings {
namespace {

std::string inConfigDirectory(const char* name) { return fromPath(std::filesystem::path("config") / name); }

void applyThresholdAndGapRules(SettingsData& settings) {
    // A missing key leaves zero, so this also supplies the default.
    if (settings.MicrophoneThreshold <= 0) {
        log::Info("Updating microphone threshold from {} to {}", settings.MicrophoneThreshold, 1000);
        settings.MicrophoneThreshold = 1000;
    }
    if (settings.UtteranceGapMilliseconds % 100 != 0) {
        // Integer division drops the remainder: 1250 becomes 12 and then 1200. A step of 100 ms is
        // the length of one audio buffer at AudioBuffersPerSecond = 10.
        const std::int64_t gap = settings.UtteranceGapMilliseconds / 100 * 100;
        log::Info("Updating microphone gap from {} to {}", settings.UtteranceGapMilliseconds, gap);
        settings.UtteranceGapMilliseconds = gap;
    }
}

}  // namespace

// These are relative paths, so they lead to the right files only once the data directory is the
// working directory.
const std::string settingsFileName = inConfigDirectory("settings.yaml");
const std::string numbersFileName = inConfigDirectory("numbers.yaml");
const std::string modeFilesDirectory = inConfigDirectory("modes");

Result<SettingsData> readMainSettings() {
    log::Info("Reading main settings file: {}", settingsFileName);
    const Result<std::string> text = readFile(settingsFileName);
    if (!text) return text.error();
    Result<SettingsData> decoded = decodeYaml<SettingsData>(*text);
    if (!decoded) return decoded.error();
    // Numbers and modes come from their own files, whatever this one says.
    decoded->NumericInterpretation = {};
    decoded->Modes.clear();
    applyThresholdAndGapRules(*decoded);
    return decoded;
}

MaybeError ReadNumberSettings(SettingsData& settings) {
    log::Info("Reading number settings file: {}", numbersFileName);
    const Result<std::string> text = readFile(numbersFileName);
    if (!text) return text.error();
    Result<NumericData> numbers = decodeYaml<NumericData>(*text);
    if (!numbers) return numbers.error();
    // Reached only after reading and decoding have both succeeded, so the numbers are replaced as
    // a whole or not at all.
    settings.NumericInterpretation = std::move(*numbers);
    return std::nullopt;
}

MaybeError Initialize(int argc, char** argv, const RecognizerCheck& checkRecognizer, SettingsData& settings) {
    // May end the process, so it comes before any folder or log file is created.
    const Flags flags = parseCommandLine(argc, argv);
    // An installed program keeps its log in the user's state folder; otherwise, and when the
    // search fails, the log is where the program was started.
    const Result<DataLocation> location = locateData(flags.DataDir);
    // The result is tested before it is used; a failed search counts as not being in the user
    // folder.
    const bool inUserFolder = location && location->rule == DataRule::UserFolder;
    std::filesystem::path logDirectory;
    if (inUserFolder) {
        logDirectory = location->logDirectory;
        std::error_code ignored;  // a folder that cannot be made fails the log's opening below
        std::filesystem::create_directories(logDirectory, ignored);
    }
    // An empty logDirectory stands for the starting directory. The log has to open before the
    // steps below, which write to it.
    if (MaybeError error = log::Initialize(flags.Verbose, logDirectory)) {
        return makeError(
            "Could not open the log file for writing. Please verify that you have installed the application in a "
            "directory that provides you read and write access to files. Error received: {}",
            *error);
    }
    log::Info("Voxmere Voice version: {}", Version);
    log::Info("Operating system: {}", OperatingSystem);
    if (inUserFolder) {
        if (MaybeError error = useUserFolder(*location)) return error;
    } else if (MaybeError error = findDataDirectory(flags.DataDir)) {
        // A locateData failure has not been reported up to here; that case also takes this branch.
        return error;
    }
    Result<SettingsData> mainSettings = readMainSettings();
    if (!mainSettings) return mainSettings.error();
    settings = std::move(*mainSettings);
    // The check sees the main settings only: the numbers and modes are still empty at this point,
    // and a refusal leaves them unread.
    if (MaybeError error = checkRecognizer(settings)) return error;
    if (MaybeError error = ReadNumberSettings(settings)) return error;
    return ReadModeFiles(settings);
}

}  // namespace voxmere::settings
