#pragma once
// Finding the data directory and making it the working directory.

#include <string>

#include "error/error.h"

namespace voxmere::settings {

// With a data directory given, only it is searched; otherwise the working directory, then the
// directory of the executable file.
MaybeError findDataDirectory(const std::string& dataDirectoryFlag);

}  // namespace voxmere::settings
