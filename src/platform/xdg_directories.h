#pragma once
// The XDG base directories of the user on Linux (the configuration, state, ... folders).

#include <filesystem>
#include <optional>

namespace voxmere::platform {

// The variable's folder when it names an absolute path (a relative one is ignored, as those
// variables' rules say), otherwise the fallback under the home folder, e.g. ".config" for
// XDG_CONFIG_HOME. Unset when the environment names no home.
std::optional<std::filesystem::path> xdgBaseDirectory(const char* variable,
                                                      const std::filesystem::path& fallbackUnderHome);

}  // namespace voxmere::platform
