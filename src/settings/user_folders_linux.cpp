/*
 * Puts the data folder under the XDG configuration directory and the log folder under the state
 * directory, and yields neither when either base is unknown.
 */
#include "platform/xdg_directories.h"
#include "settings/data_location.h"

namespace voxmere::settings {

std::optional<UserFolders> userFoldersFromEnvironment() {
    const auto config = platform::xdgBaseDirectory("XDG_CONFIG_HOME", ".config");
    const auto state = platform::xdgBaseDirectory("XDG_STATE_HOME", std::filesystem::path(".local") / "state");
    if (!config || !state) return std::nullopt;
    return UserFolders{.data = *config / "voxmere", .log = *state / "voxmere"};
}

}  // namespace voxmere::settings
