#include <cstdlib>
#include <filesystem>

#include "settings/data_location.h"

namespace voxmere::settings {
namespace {

// An XDG base directory: the variable when it names an absolute path (the specification of
// those variables says to ignore a relative one), otherwise the default under the home folder.
std::filesystem::path baseDirectory(const char* variable, const std::filesystem::path& home,
                                    const std::filesystem::path& fallback) {
    if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') return value;
    return home / fallback;
}

}  // namespace

std::optional<UserFolders> userFoldersFromEnvironment() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return std::nullopt;
    return UserFolders{
        .data = baseDirectory("XDG_CONFIG_HOME", home, ".config") / "voxmere",
        .log = baseDirectory("XDG_STATE_HOME", home, std::filesystem::path(".local") / "state") / "voxmere",
    };
}

}  // namespace voxmere::settings
