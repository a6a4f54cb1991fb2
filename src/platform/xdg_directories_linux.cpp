/*
 * Looks the folder up in the environment at each call, without checking that it exists.
 */
#include "platform/xdg_directories.h"

#include <cstdlib>

namespace voxmere::platform {

std::optional<std::filesystem::path> xdgBaseDirectory(const char* variable,
                                                      const std::filesystem::path& fallbackUnderHome) {
    // An empty value counts as unset: its first character is the terminating null.
    if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') return value;
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return std::nullopt;
    return std::filesystem::path(home) / fallbackUnderHome;
}

}  // namespace voxmere::platform
