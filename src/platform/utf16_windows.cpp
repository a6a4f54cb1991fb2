/*
 * Converts with Win32 calls made in pairs: the first, given no buffer, returns the size needed,
 * and the second fills a string of that size.
 */
#include <windows.h>

#include <climits>

#include "platform/utf16.h"

namespace voxmere::platform {

std::wstring toUtf16(std::string_view utf8) {
    // The API takes int lengths and treats 0 as an error, so such input yields an empty string.
    if (utf8.empty() || utf8.size() > INT_MAX) return {};
    const int length = static_cast<int>(utf8.size());
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    std::wstring result(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, result.data(), size);
    return result;
}

std::string toUtf8(std::wstring_view utf16) {
    if (utf16.empty() || utf16.size() > INT_MAX) return {};
    const int length = static_cast<int>(utf16.size());
    // Sizes differ between encodings: a surrogate pair, two units, becomes four bytes.
    const int size = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, result.data(), size, nullptr, nullptr);
    return result;
}

}  // namespace voxmere::platform
