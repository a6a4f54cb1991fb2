/*
 * Maps the case of single characters through the Windows string mapping with the invariant locale,
 * so the user's language does not affect the result. ASCII is settled by arithmetic; other runes
 * pass through UTF-16 and back.
 */
#include <windows.h>

#include "interpreter/unicode.h"

namespace voxmere::interpreter {
namespace {

// LCMapStringEx maps whole UTF-16 strings; one character at a time is enough for case changes.
char32_t mapRune(char32_t rune, DWORD flags) {
    wchar_t in[2];
    int length = 1;
    if (rune >= 0x10000) {
        // Splits the rune into a surrogate pair: U+10400 leaves 0x400, which gives 0xD801 and
        // 0xDC00.
        const char32_t value = rune - 0x10000;
        in[0] = static_cast<wchar_t>(0xD800 + (value >> 10));
        in[1] = static_cast<wchar_t>(0xDC00 + (value & 0x3FF));
        length = 2;
    } else {
        in[0] = static_cast<wchar_t>(rune);
    }
    wchar_t out[4] = {};
    const int written = LCMapStringEx(LOCALE_NAME_INVARIANT, flags, in, length, out, 4, nullptr, nullptr, 0);
    // The count is in UTF-16 units and is zero on failure. A result that is not exactly one
    // character leaves the rune unchanged.
    if (written == 1) return out[0];
    if (written == 2 && out[0] >= 0xD800 && out[0] < 0xDC00) {
        return 0x10000 + ((static_cast<char32_t>(out[0]) - 0xD800) << 10) + (static_cast<char32_t>(out[1]) - 0xDC00);
    }
    return rune;
}

}  // namespace

char32_t lowerRune(char32_t rune) {
    if (rune < 0x80) return (rune >= 'A' && rune <= 'Z') ? rune + 32 : rune;
    return mapRune(rune, LCMAP_LOWERCASE);
}

char32_t upperRune(char32_t rune) {
    if (rune < 0x80) return (rune >= 'a' && rune <= 'z') ? rune - 32 : rune;
    return mapRune(rune, LCMAP_UPPERCASE);
}

}  // namespace voxmere::interpreter
