/*
 * Decides which directory holds the program's data, and fills a user's own folder from shipped
 * defaults. chooseDataLocation works only on the facts in a DataSearch and touches no disk; when
 * the chosen user's folder lacks settings, it records the defaults in makeFrom. The disk work is
 * left to makeUserFolder, which through copyMissing either tops up a folder that exists or fills a
 * sibling and renames it into place.
 */
#include "settings/data_location.h"

#include <fmt/format.h>

#include <system_error>

#include "settings/files.h"

namespace voxmere::settings {
namespace fs = std::filesystem;

namespace {

// Relative, to be joined to a data directory. makeUserFolder takes its presence as the sign that
// another start has made the folder.
const fs::path settingsFile = fs::path("config") / "settings.yaml";

// File by file rather than with one recursive copy, whose handling of existing folders differs
// between standard libraries (MinGW's refuses to enter one).
MaybeError copyMissing(const fs::path& from, const fs::path& to) {
    const auto failed = [&](const std::error_code& code) {
        return makeError("Could not copy the default data from {} to {}: {}", fromPath(from), fromPath(to),
                         code.message());
    };
    std::error_code code;
    // Opened before the target is made, so that defaults that cannot be read fail without leaving
    // an empty folder at the target.
    fs::recursive_directory_iterator entries(from, code);
    if (code) return failed(code);
    fs::create_directories(to, code);
    if (code) return failed(code);
    // A failed increment may also end the loop, so its code is checked both at the top of the body
    // and once more after the loop.
    for (fs::recursive_directory_iterator end; entries != end; entries.increment(code)) {
        if (code) return failed(code);
        // The entry's place below from is repeated below to:
        // /usr/share/voxmere/config/settings.yaml goes to config/settings.yaml in the target
        // folder.
        const fs::path target = to / fs::relative(entries->path(), from, code);
        if (code) return failed(code);
        // An existing name is the user's, whatever it is; MinGW's copy_file fails on one even when
        // told to skip it.
        if (entries->is_directory(code)) {
            // A folder comes before its contents in the iteration, so the files inside it find
            // their target folder ready.
            fs::create_directories(target, code);
        } else if (!code) {
            // The status of the name itself, not of what a link leads to: a dangling link counts
            // as existing and is left alone.
            const fs::file_status existing = fs::symlink_status(target, code);
            if (existing.type() == fs::file_type::not_found) {
                // A missing name may set the code too, though here it is the expected case.
                code.clear();
                fs::copy_file(entries->path(), target, code);
            }
        }
        // Also catches a failed is_directory, which enters neither branch, and a status query that
        // failed for another reason than a missing name.
        if (code) return failed(code);
    }
    if (code) return failed(code);
    return std::nullopt;
}

}  // namespace

// Works on the path text alone: /usr/bin gives /usr/share/voxmere, whether or not that exists.
fs::path shippedDefaultsOf(const fs::path& executableDirectory) {
    return executableDirectory.parent_path() / "share" / "voxmere";
}

// The first rule that applies returns. The directory from the flag is accepted without asking
// whether it holds settings; findDataDirectory makes that check.
Result<DataLocation> chooseDataLocation(const DataSearch& search) {
    if (!search.dataDirectoryFlag.empty()) {
        return DataLocation{.rule = DataRule::DataDirectoryFlag,
                            .dataDirectory = toPath(search.dataDirectoryFlag),
                            .logDirectory = search.workingDirectory};
    }
    if (search.workingDirectoryHasSettings) {
        return DataLocation{.rule = DataRule::WorkingDirectory,
                            .dataDirectory = search.workingDirectory,
                            .logDirectory = search.workingDirectory};
    }
    if (search.executableDirectoryHasSettings) {
        return DataLocation{.rule = DataRule::ExecutableDirectory,
                            .dataDirectory = search.executableDirectory,
                            .logDirectory = search.workingDirectory};
    }
    // The user's folder is usable if it holds settings already or can be made from defaults; with
    // neither, the search ends in the error below.
    if (search.userFolders && (search.userFolderHasSettings || search.shippedDefaults)) {
        DataLocation location{.rule = DataRule::UserFolder,
                              .dataDirectory = search.userFolders->data,
                              .logDirectory = search.userFolders->log};
        // Depends on the settings file, not on the folder: one that exists without settings gets
        // makeFrom too and is then topped up.
        if (!search.userFolderHasSettings) location.makeFrom = search.shippedDefaults;
        return location;
    }
    return makeError("Could not find settings file");
}

std::string describe(const DataLocation& location) {
    const std::string directory = fromPath(location.dataDirectory);
    switch (location.rule) {
    case DataRule::DataDirectoryFlag:
        return fmt::format("Data directory: {} (given on the command line)", directory);
    case DataRule::WorkingDirectory:
        return fmt::format("Data directory: {} (the working directory)", directory);
    case DataRule::ExecutableDirectory:
        return fmt::format("Data directory: {} (beside the program)", directory);
    case DataRule::UserFolder:
        if (location.makeFrom) {
            return fmt::format("Data directory: {} (the user's folder, made from {})", directory,
                               fromPath(*location.makeFrom));
        }
        return fmt::format("Data directory: {} (the user's folder)", directory);
    }
    // Reached only by a value outside the enumeration.
    return directory;
}

MaybeError makeUserFolder(const fs::path& shippedDefaults, const fs::path& userData) {
    std::error_code code;
    const bool exists = fs::exists(userData, code);
    if (code) return makeError("Could not look for {}: {}", fromPath(userData), code.message());
    // Renaming a new folder over this one would put the user's files at risk, so the gaps are
    // filled in place.
    if (exists) return copyMissing(shippedDefaults, userData);

    fs::create_directories(userData.parent_path(), code);
    if (code) return makeError("Could not make {}: {}", fromPath(userData.parent_path()), code.message());
    fs::path partial = userData;
    // Appends to the last name without a separator, so voxmere becomes voxmere.new in the same
    // parent, from where a rename can move it as a whole.
    partial += ".new";
    // Clears what an interrupted start left: copyMissing keeps existing names, so a half-copied
    // file would otherwise survive into the finished folder.
    fs::remove_all(partial, code);
    if (code) return makeError("Could not clear {}: {}", fromPath(partial), code.message());
    if (MaybeError error = copyMissing(shippedDefaults, partial)) return error;
    fs::rename(partial, userData, code);
    if (code) {
        // Another start made the folder meanwhile: it is the user's now, and ours is not needed.
        std::error_code ignored;
        // Uses a second code so that the message below still reports why the rename failed.
        fs::remove_all(partial, ignored);
        if (fs::exists(userData / settingsFile, ignored)) return std::nullopt;
        return makeError("Could not make {}: {}", fromPath(userData), code.message());
    }
    return std::nullopt;
}

}  // namespace voxmere::settings
