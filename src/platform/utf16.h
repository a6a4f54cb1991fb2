#pragma once
// Conversions at the boundary to the wide-character Win32 API. Everything inside the program is
// UTF-8; Windows takes and gives UTF-16. Only built for Windows.

#include <string>
#include <string_view>

namespace voxmere::platform {

// Invalid input is replaced by U+FFFD rather than refused: a name must always reach the log.
std::wstring toUtf16(std::string_view utf8);
std::string toUtf8(std::wstring_view utf16);

}  // namespace voxmere::platform
