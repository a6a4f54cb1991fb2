#include "settings/discovery.h"

#include <filesystem>
#include <system_error>

#include "log/log.h"
#include "settings/files.h"
#include "settings/platform.h"
#include "settings/settings.h"

namespace voxmere::settings {
namespace {

MaybeError changeDirectory(const std::string& directory) {
    std::error_code code;
    std::filesystem::current_path(toPath(directory), code);
    if (code) return fileError("chdir", directory, code);
    return std::nullopt;
}

}  // namespace

MaybeError findDataDirectory(const std::string& dataDirectoryFlag) {
    if (!dataDirectoryFlag.empty()) {
        log::Info("Change working directory to data directory flag: {}", dataDirectoryFlag);
        if (MaybeError error = changeDirectory(dataDirectoryFlag)) {
            return makeError("Could not change to data directory {}: {}", dataDirectoryFlag, *error);
        }
        auto [found, error] = exists(settingsFileName);
        if (error) return makeError("Could not check for existence of settings file: {}", *error);
        if (!found) {
            return makeError("Settings file {} does not exist in data directory {}", settingsFileName,
                             dataDirectoryFlag);
        }
        log::Info("Found settings file {} in data directory: {}", settingsFileName, dataDirectoryFlag);
        return std::nullopt;
    }

    auto [foundHere, errorHere] = exists(settingsFileName);
    if (errorHere) return makeError("Could not check for existence of settings file: {}", *errorHere);
    if (foundHere) {
        std::error_code code;
        const std::filesystem::path workingDirectory = std::filesystem::current_path(code);
        if (code) return makeError("Could not get working directory: {}", code.message());
        log::Info("Found settings file {} in working directory: {}", settingsFileName, fromPath(workingDirectory));
        return std::nullopt;
    }

    std::string executableDirectoryName;
    if (MaybeError error = executableDirectory(executableDirectoryName)) {
        return makeError("Could not get executable directory: {}", *error);
    }
    log::Info("Change working directory to executable directory: {}", executableDirectoryName);
    if (MaybeError error = changeDirectory(executableDirectoryName)) {
        return makeError("Could not change to executable directory {}: {}", executableDirectoryName, *error);
    }
    auto [foundThere, errorThere] = exists(settingsFileName);
    if (errorThere) return makeError("Could not check for existence of settings file: {}", *errorThere);
    if (!foundThere) return makeError("Could not find settings file");
    log::Info("Found settings file {} in executable directory: {}", settingsFileName, executableDirectoryName);
    return std::nullopt;
}

}  // namespace voxmere::settings
