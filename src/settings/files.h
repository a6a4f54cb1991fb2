#pragma once
// File operations of the settings package. Names are UTF-8 text relative to the working
// directory; failures carry the operation and the file name ("open config/x.yaml: ...").

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "messaging/error.h"

namespace voxmere::settings {

std::filesystem::path toPath(std::string_view utf8);
std::string fromPath(const std::filesystem::path& path);

// "op name: reason", the reason in lower case as the system reports it.
Error fileError(std::string_view operation, std::string_view name, const std::error_code& code);

// (true, none) when the file exists; (false, none) when it does not; (false, error) when the
// question cannot be answered.
std::pair<bool, MaybeError> exists(const std::string& name);

// The whole content of a file.
MaybeError readFile(const std::string& name, std::string& content);

// Creates or truncates the file and writes the content.
MaybeError writeFile(const std::string& name, std::string_view content);

// Replaces the content of an existing file without ever leaving it half written: the content
// goes to a temporary file beside it, which then takes the old file's place with its
// permissions. A file without any write permission is refused.
MaybeError replaceFileContent(const std::string& name, std::string_view content);

}  // namespace voxmere::settings
