#pragma once
// Windows only: splitting a wide command line into UTF-8 arguments.

#include <string>
#include <vector>

namespace voxmere::platform {

// Splits by the rules of CommandLineToArgvW (quotes, backslashes before quotes).
std::vector<std::string> argumentsFromCommandLine(const wchar_t* commandLine);

}  // namespace voxmere::platform
