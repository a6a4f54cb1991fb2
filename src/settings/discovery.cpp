/*
 * Finds the data directory and makes it the process's working directory, so that relative names
 * such as settingsFileName resolve inside it. locateData only looks: it gathers facts into a
 * DataSearch and leaves the decision to chooseDataLocation. The directory is changed by
 * useUserFolder, which takes a location already chosen and first makes the folder if needed, or by
 * findDataDirectory, which does its own search and logs its steps.
 */
#include "settings/discovery.h"

#include <filesystem>
#include <system_error>

#include "log/log.h"
#include "settings/files.h"
#include "settings/platform.h"
#include "settings/settings.h"

namespace voxmere::settings {
namespace {

// The working directory belongs to the whole process: after this, relative names used by any
// thread resolve against the new one.
MaybeError changeDirectory(const std::string& directory) {
    std::error_code code;
    std::filesystem::current_path(toPath(directory), code);
    if (code) return fileError("chdir", directory, code);
    return std::nullopt;
}

// A failed query counts as no settings, so an unreadable directory is passed over instead of
// ending the search. Only a regular file, or a link to one, counts.
bool holdsSettings(const std::filesystem::path& directory) {
    std::error_code code;
    return std::filesystem::is_regular_file(directory / toPath(settingsFileName), code);
}

}  // namespace

MaybeError useUserFolder(const DataLocation& location) {
    log::Info("{}", describe(location));
    // Unset when the folder already holds settings, which is then used as it is. Making the folder
    // must come before changing to it.
    if (location.makeFrom) {
        if (MaybeError error = makeUserFolder(*location.makeFrom, location.dataDirectory)) return error;
    }
    if (MaybeError error = changeDirectory(fromPath(location.dataDirectory))) {
        return makeError("Could not change to data directory {}: {}", fromPath(location.dataDirectory), *error);
    }
    return std::nullopt;
}

// All facts are gathered even when the flag will decide, so failing to learn the working or
// executable directory is an error in that case too.
Result<DataLocation> locateData(const std::string& dataDirectoryFlag) {
    DataSearch search{.dataDirectoryFlag = dataDirectoryFlag};
    std::error_code code;
    search.workingDirectory = std::filesystem::current_path(code);
    if (code) return makeError("Could not get working directory: {}", code.message());
    search.workingDirectoryHasSettings = holdsSettings(search.workingDirectory);
    const Result<std::string> directory = executableDirectory();
    if (!directory) return makeError("Could not get executable directory: {}", directory.error());
    search.executableDirectory = toPath(*directory);
    search.executableDirectoryHasSettings = holdsSettings(search.executableDirectory);
    // Passed on only when settings are really there, so chooseDataLocation can take a set value as
    // usable defaults.
    if (const std::filesystem::path shipped = shippedDefaultsOf(search.executableDirectory); holdsSettings(shipped)) {
        search.shippedDefaults = shipped;
    }
    search.userFolders = userFoldersFromEnvironment();
    // The first operand guards the access: without a known home there is no folder to look in.
    search.userFolderHasSettings = search.userFolders && holdsSettings(search.userFolders->data);
    return chooseDataLocation(search);
}

// On success the working directory is the data directory. A failure after a change of directory
// does not change back.
MaybeError findDataDirectory(const std::string& dataDirectoryFlag) {
    if (!dataDirectoryFlag.empty()) {
        log::Info("Change working directory to data directory flag: {}", dataDirectoryFlag);
        if (MaybeError error = changeDirectory(dataDirectoryFlag)) {
            return makeError("Could not change to data directory {}: {}", dataDirectoryFlag, *error);
        }
        // The name is relative, so this check asks about the given directory only because the
        // change came first.
        const Result<bool> found = exists(settingsFileName);
        if (!found) return makeError("Could not check for existence of settings file: {}", found.error());
        if (!*found) {
            return makeError("Settings file {} does not exist in data directory {}", settingsFileName,
                             dataDirectoryFlag);
        }
        log::Info("Found settings file {} in data directory: {}", settingsFileName, dataDirectoryFlag);
        return std::nullopt;
    }

    // Settings found here need no change of directory; the path is fetched below just for the log
    // line.
    const Result<bool> foundHere = exists(settingsFileName);
    if (!foundHere) return makeError("Could not check for existence of settings file: {}", foundHere.error());
    if (*foundHere) {
        std::error_code code;
        const std::filesystem::path workingDirectory = std::filesystem::current_path(code);
        if (code) return makeError("Could not get working directory: {}", code.message());
        log::Info("Found settings file {} in working directory: {}", settingsFileName, fromPath(workingDirectory));
        return std::nullopt;
    }

    const Result<std::string> directory = executableDirectory();
    if (!directory) return makeError("Could not get executable directory: {}", directory.error());
    const std::string& executableDirectoryName = *directory;
    log::Info("Change working directory to executable directory: {}", executableDirectoryName);
    if (MaybeError error = changeDirectory(executableDirectoryName)) {
        return makeError("Could not change to executable directory {}: {}", executableDirectoryName, *error);
    }
    // The same relative name as in the first check, but it now resolves beside the executable.
    const Result<bool> foundThere = exists(settingsFileName);
    if (!foundThere) return makeError("Could not check for existence of settings file: {}", foundThere.error());
    if (!*foundThere) return makeError("Could not find settings file");
    log::Info("Found settings file {} in executable directory: {}", settingsFileName, executableDirectoryName);
    return std::nullopt;
}

}  // namespace voxmere::settings
