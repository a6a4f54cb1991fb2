#pragma once
// Starting the program when the user logs in: an autostart entry in the desktop's own place
// (~/.config/autostart/voxmere.desktop on Linux, the current user's Run key on Windows), written
// or removed as the setup window's check box says.

#include <filesystem>
#include <string>

#include "error/error.h"

namespace voxmere::platform {

// Writes the entry so that the desktop starts this executable at login, or removes it. Removing
// an entry that is not there is no error.
[[nodiscard]] MaybeError setStartAtLogin(bool enabled, const std::filesystem::path& executable);

// Whether the entry is there now (the user may have removed it with the desktop's own tools).
bool startsAtLogin();

// The command line of the entry: the executable, quoted as the entry's format asks wherever it
// needs quoting.
std::string startAtLoginCommand(const std::filesystem::path& executable);

}  // namespace voxmere::platform
