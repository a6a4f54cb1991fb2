/*
 * Decodes UTF-8 strictly, one character at a time; valid steps through a text by the lengths
 * decode returns and stops at the first zero.
 */
#include "text/utf8.h"

namespace voxmere::utf8 {

Char decode(std::string_view text, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    std::size_t length = 0;
    char32_t codePoint = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        return {lead, 1};
    } else if ((lead & 0xE0) == 0xC0) {
        // minimum is the lowest code point that needs this many bytes: C0 80 decodes to 0, below
        // 0x80, and is refused as overlong.
        length = 2, codePoint = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, codePoint = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, codePoint = lead & 0x07, minimum = 0x10000;
    } else {
        return {};
    }
    // Must come before the loop, which would otherwise read past the end of a sequence cut short.
    if (length > text.size() - pos) return {};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) return {};
        // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 × 64 + 0x29 =
        // 0xE9.
        codePoint = (codePoint << 6) | (byte(pos + i) & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return {};
    return {codePoint, length};
}

bool valid(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = decode(text, pos).length;
        if (length == 0) return false;
        pos += length;
    }
    return true;
}

bool isSpace(char32_t codePoint) {
    switch (codePoint) {
        case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
        case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F:
        case 0x3000:
            return true;
        default:
            return codePoint >= 0x2000 && codePoint <= 0x200A;
    }
}

}  // namespace voxmere::utf8
