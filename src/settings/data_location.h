#pragma once
// Where the program's data directory and its log are: the decision from plain facts about the
// machine, and the making of a user's own data folder from the shipped defaults.
//
// The order is: a data directory given on the command line; settings in the working directory;
// settings beside the executable (the build tree, the portable Windows folder); the user's own
// folder, made from the defaults an installed program ships (<prefix>/share/voxmere beside
// <prefix>/bin) on its first start. Only the last keeps the log with the user's other state
// instead of in the directory the program was started from.

#include <filesystem>
#include <optional>
#include <string>

#include "error/error.h"

namespace voxmere::settings {

enum class DataRule { DataDirectoryFlag, WorkingDirectory, ExecutableDirectory, UserFolder };

// The user's own folders for an installed program: its data (settings, modes, help pages) and
// where its log goes.
struct UserFolders {
    std::filesystem::path data;
    std::filesystem::path log;
};

// What the search looked at.
struct DataSearch {
    std::string dataDirectoryFlag;
    std::filesystem::path workingDirectory;
    bool workingDirectoryHasSettings = false;
    std::filesystem::path executableDirectory;
    bool executableDirectoryHasSettings = false;
    // The installed program's shipped defaults, when they hold settings.
    std::optional<std::filesystem::path> shippedDefaults;
    // Unset where the user's home folder is unknown.
    std::optional<UserFolders> userFolders;
    bool userFolderHasSettings = false;
};

struct DataLocation {
    DataRule rule = DataRule::DataDirectoryFlag;
    std::filesystem::path dataDirectory;
    std::filesystem::path logDirectory;
    // Set when the user's folder is still to be made from these defaults.
    std::optional<std::filesystem::path> makeFrom;
};

// The shipped defaults of a program installed as <prefix>/bin/voxmere.
std::filesystem::path shippedDefaultsOf(const std::filesystem::path& executableDirectory);

[[nodiscard]] Result<DataLocation> chooseDataLocation(const DataSearch& search);

// The log line that says which rule applies, e.g. "Data directory: /home/a/.config/voxmere (the
// user's folder, made from /usr/share/voxmere)".
std::string describe(const DataLocation& location);

// Makes the user's data folder from the shipped defaults. Never replaces a file the user has: a
// folder that does not exist yet is filled beside it and then renamed into place, so that a first
// start that is cut short leaves no half-made folder; one that exists gains only what it lacks.
[[nodiscard]] MaybeError makeUserFolder(const std::filesystem::path& shippedDefaults,
                                        const std::filesystem::path& userData);

// The user's folders on this system from its environment: $XDG_CONFIG_HOME/voxmere and
// $XDG_STATE_HOME/voxmere (defaults ~/.config and ~/.local/state) on Linux, %APPDATA%\Voxmere
// Voice on Windows. Unset when the environment names no home.
std::optional<UserFolders> userFoldersFromEnvironment();

}  // namespace voxmere::settings
