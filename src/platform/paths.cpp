/*
 * Copies bytes to and from char8_t strings, the type that std::filesystem takes as UTF-8 on every
 * platform.
 */
#include "platform/paths.h"

namespace voxmere::platform {

std::filesystem::path pathFromUtf8(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace voxmere::platform
