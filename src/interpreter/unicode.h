#pragma once
// UTF-8 text with full Unicode case mapping and white space, as dictation needs it.

#include <string>
#include <string_view>
#include <vector>

namespace voxmere::interpreter {

// Decodes UTF-8; an invalid byte becomes U+FFFD.
std::u32string decodeUtf8(std::string_view text);
std::string encodeUtf8(std::u32string_view text);
std::string encodeRune(char32_t rune);

bool isSpaceRune(char32_t rune);

// Per-character mappings of this system's Unicode tables.
char32_t lowerRune(char32_t rune);
char32_t upperRune(char32_t rune);

std::string toLower(std::string_view text);
std::string toUpper(std::string_view text);
// English title case: the first letter of each word upper case, the rest lower case.
std::string toTitle(std::string_view text);

}  // namespace voxmere::interpreter
