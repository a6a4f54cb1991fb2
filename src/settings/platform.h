#pragma once
// What differs between the operating systems for the settings package; one implementation file
// per system.

#include <filesystem>
#include <string>

#include "error/error.h"

namespace voxmere::settings {

// "linux" or "windows", as logged at start.
extern const char* const OperatingSystem;

// The running program's executable file, as the system names it (the autostart entry starts it).
Result<std::filesystem::path> executablePath();

// The directory holding the running program's executable file, as UTF-8 text.
Result<std::string> executableDirectory();

// Sets a variable in the process environment (read by client libraries started later).
MaybeError setEnvironmentVariable(const std::string& name, const std::string& value);

}  // namespace voxmere::settings
