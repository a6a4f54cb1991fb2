/*
 * Converts text between UTF-8 bytes and 32-bit code points, and builds the string case changes on
 * that. Text that needs mapping is decoded, changed one rune at a time through lowerRune and
 * upperRune, and encoded again. Each mapping gives one rune for one rune, so the rune count stays
 * fixed, while the byte length may change.
 */
#include "interpreter/unicode.h"

#include "text/utf8.h"

namespace voxmere::interpreter {

std::u32string decodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const utf8::Char c = utf8::decode(text, i);
        out.push_back(c.length != 0 ? c.codePoint : U'\uFFFD');
        // A length of zero marks bytes that do not decode. Stepping one byte then keeps the loop
        // from stalling and lets decoding resume at the next byte.
        i += c.length != 0 ? c.length : 1;
    }
    return out;
}

std::string encodeRune(char32_t rune) {
    std::string out;
    if (rune < 0x80) {
        out.push_back(static_cast<char>(rune));
    } else if (rune < 0x800) {
        // For example, 0xE9 gives 0xC3 (0xC0 | 3) and then 0xA9 (0x80 | 0x29).
        out.push_back(static_cast<char>(0xC0 | (rune >> 6)));
        out.push_back(static_cast<char>(0x80 | (rune & 0x3F)));
    } else if (rune < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (rune >> 12)));
        out.push_back(static_cast<char>(0x80 | ((rune >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (rune & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (rune >> 18)));
        out.push_back(static_cast<char>(0x80 | ((rune >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((rune >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (rune & 0x3F)));
    }
    return out;
}

std::string encodeUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t rune : text) out += encodeRune(rune);
    return out;
}

bool isSpaceRune(char32_t rune) { return utf8::isSpace(rune); }

namespace {
template <class Map>
std::string mapText(std::string_view text, Map map) {
    bool ascii = true;
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    // In pure ASCII every byte is a whole character and both case mappings stay within ASCII, so
    // the cast back to char loses nothing.
    if (ascii) {
        std::string out(text);
        for (char& c : out) c = static_cast<char>(map(static_cast<unsigned char>(c)));
        return out;
    }
    std::u32string runes = decodeUtf8(text);
    for (char32_t& rune : runes) rune = map(rune);
    return encodeUtf8(runes);
}
}  // namespace

std::string toLower(std::string_view text) { return mapText(text, lowerRune); }
std::string toUpper(std::string_view text) { return mapText(text, upperRune); }

std::string toTitle(std::string_view text) {
    std::u32string runes = decodeUtf8(text);
    bool wordStart = true;
    for (char32_t& rune : runes) {
        if (isSpaceRune(rune)) {
            wordStart = true;
            continue;
        }
        // Only white space starts a new word, so "don't STOP" becomes "Don't Stop" and "3RD"
        // becomes "3rd".
        rune = wordStart ? upperRune(rune) : lowerRune(rune);
        wordStart = false;
    }
    return encodeUtf8(runes);
}

}  // namespace voxmere::interpreter
