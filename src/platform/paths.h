#pragma once
// File names travel through the program as UTF-8 text. A std::filesystem::path built from a
// plain std::string takes the bytes in the system's narrow code page on Windows, which mangles
// every name outside ASCII; these two conversions are the only way between the two.
// Both separators, '/' and (on Windows) '\\', are accepted in the text.

#include <filesystem>
#include <string>
#include <string_view>

namespace voxmere::platform {

std::filesystem::path pathFromUtf8(std::string_view utf8);
std::string utf8FromPath(const std::filesystem::path& path);

}  // namespace voxmere::platform
