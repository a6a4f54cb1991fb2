#pragma once
// File operations of the settings package. Names are UTF-8 text relative to the working
// directory; failures carry the operation and the file name ("open config/x.yaml: ...").

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "error/error.h"

namespace voxmere::settings {

std::filesystem::path toPath(std::string_view utf8);
std::string fromPath(const std::filesystem::path& path);

// "op name: reason", the reason in lower case as the system reports it.
Error fileError(std::string_view operation, std::string_view name, const std::error_code& code);

// Whether something exists at the name; an error when the question cannot be answered.
Result<bool> exists(const std::string& name);

// Configuration files are read only when they are regular files (a link to one is followed) of
// at most this size: far above any real settings, numbers or mode file, and small enough that a
// link to an endless device cannot exhaust memory.
inline constexpr std::size_t maxConfigurationFileBytes = 16 * 1024 * 1024;

// The whole content of a configuration file; a FIFO or device is refused without waiting on it.
Result<std::string> readFile(const std::string& name);

// What to do when the name to be replaced is a symbolic link.
enum class LinkHandling {
    ReplaceTarget,  // the file the link names gets the content; the link stays
    ReplaceLink,    // the link itself gives way to a regular file; what it named stays untouched
};

// Puts the content at the name without ever leaving a half-written file or writing through a
// planted link: the content goes to a new file created exclusively beside the file to replace,
// which then takes its place with its permissions. A file without any write permission is
// refused; a name with nothing at it becomes a new file.
MaybeError replaceFileContent(const std::string& name, std::string_view content, LinkHandling links);

}  // namespace voxmere::settings
