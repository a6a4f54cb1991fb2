#pragma once
// Finding the data directory and making it the working directory.

#include <string>

#include "error/error.h"
#include "settings/data_location.h"

namespace voxmere::settings {

// Where the data directory and the log are, from what the machine holds (see data_location.h);
// an error only when the search itself fails. Runs before the log is open, so it logs nothing.
[[nodiscard]] Result<DataLocation> locateData(const std::string& dataDirectoryFlag);

// With a data directory given, only it is searched; otherwise the working directory, then the
// directory of the executable file.
MaybeError findDataDirectory(const std::string& dataDirectoryFlag);

// The user's own folder of an installed program, made from its shipped defaults on its first
// start, as the data directory.
MaybeError useUserFolder(const DataLocation& location);

}  // namespace voxmere::settings
