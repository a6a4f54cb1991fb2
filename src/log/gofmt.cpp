#include "log/gofmt.h"

#include <cstdint>

namespace voxmere::log {
namespace {

// Decodes one UTF-8 sequence at text[pos]; returns its length, or 0 when it is invalid.
std::size_t decodeUtf8(std::string_view text, std::size_t pos, char32_t& codePoint) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    std::size_t length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, codePoint = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, codePoint = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, codePoint = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (pos + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (byte(pos + i) & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        return 0;
    }
    return length;
}

bool isPrintable(char32_t codePoint) {
    if (codePoint < 0x20 || codePoint == 0x7F) return false;
    if (codePoint >= 0x80 && codePoint < 0xA0) return false;  // C1 controls
    switch (codePoint) {
        case 0xAD:    // soft hyphen
        case 0x2028:  // line separator
        case 0x2029:  // paragraph separator
        case 0xFEFF:  // byte order mark
            return false;
        default:
            return true;
    }
}

void appendEscaped(std::string& out, char32_t codePoint) {
    switch (codePoint) {
        case '\a': out += "\\a"; return;
        case '\b': out += "\\b"; return;
        case '\f': out += "\\f"; return;
        case '\n': out += "\\n"; return;
        case '\r': out += "\\r"; return;
        case '\t': out += "\\t"; return;
        case '\v': out += "\\v"; return;
        default: break;
    }
    if (codePoint < 0x80) {
        out += fmt::format("\\x{:02x}", static_cast<unsigned>(codePoint));
    } else if (codePoint < 0x10000) {
        out += fmt::format("\\u{:04x}", static_cast<unsigned>(codePoint));
    } else {
        out += fmt::format("\\U{:08x}", static_cast<unsigned>(codePoint));
    }
}

}  // namespace

std::string quote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t codePoint = 0;
        const std::size_t length = decodeUtf8(text, pos, codePoint);
        if (length == 0) {
            out += fmt::format("\\x{:02x}", static_cast<unsigned char>(text[pos]));
            ++pos;
            continue;
        }
        if (codePoint == '"' || codePoint == '\\') {
            out += '\\';
            out += static_cast<char>(codePoint);
        } else if (isPrintable(codePoint)) {
            out.append(text.substr(pos, length));
        } else {
            appendEscaped(out, codePoint);
        }
        pos += length;
    }
    out += '"';
    return out;
}

std::string backQuote(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t codePoint = 0;
        const std::size_t length = decodeUtf8(text, pos, codePoint);
        const bool control = codePoint < 0x20 && codePoint != '\t';
        if (length == 0 || codePoint == '`' || control || codePoint == 0x7F || codePoint == 0xFEFF) {
            return quote(text);
        }
        pos += length;
    }
    return fmt::format("`{}`", text);
}

}  // namespace voxmere::log
