/*
 * Rewrites text so that control characters and broken UTF-8 appear as visible backslash escapes.
 * quote, backQuote and escapeControls walk the text alike: decode one code point at pos, take a
 * length of 0 as an invalid byte, otherwise step on by the decoded length. They differ in what
 * they let through. needsEscaping is a cheap scan that lets the log writer skip the copy for plain
 * ASCII lines.
 */
#include "log/gofmt.h"

#include <cstdint>

#include "text/utf8.h"

namespace voxmere::log {
namespace {

// Used by quote alone. escapeControls has a narrower test of its own, so a soft hyphen is escaped
// in a quoted string but passes unchanged in a log line.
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
        const auto [codePoint, length] = utf8::decode(text, pos);
        if (length == 0) {
            out += fmt::format("\\x{:02x}", static_cast<unsigned char>(text[pos]));
            // Skips just the one bad byte, so that a valid character right after it is still
            // decoded.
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

namespace {
// The control characters a log line keeps: tab, line feed, and a carriage return before a line
// feed.
bool keptControl(std::string_view line, std::size_t pos) {
    const char c = line[pos];
    // A carriage return alone would move a terminal's cursor back and let later text overwrite the
    // line, so "a\rb" is escaped while "a\r\n" is kept. One at the very end of the line has no
    // line feed after it and is escaped too.
    return c == '\t' || c == '\n' || (c == '\r' && pos + 1 < line.size() && line[pos + 1] == '\n');
}
}  // namespace

// May answer yes for a line that escapeControls then leaves unchanged: "é" has bytes from 0x80 up,
// and telling it from a C1 control or a broken sequence takes a decode. A no is exact.
bool needsEscaping(std::string_view line) {
    for (std::size_t pos = 0; pos < line.size(); ++pos) {
        const auto byte = static_cast<unsigned char>(line[pos]);
        if (byte >= 0x80 || byte == 0x7F) return true;  // decoded by escapeControls
        if (byte < 0x20 && !keptControl(line, pos)) return true;
    }
    return false;
}

std::string escapeControls(std::string_view line) {
    std::string out;
    out.reserve(line.size() + 16);
    for (std::size_t pos = 0; pos < line.size();) {
        const auto [codePoint, length] = utf8::decode(line, pos);
        if (length == 0) {
            out += fmt::format("\\x{:02x}", static_cast<unsigned char>(line[pos]));
            ++pos;
            continue;
        }
        // Below 0x20 keptControl decides; from there on only 0x7F and 0x80 to 0x9F are escaped.
        // Passing pos is right because code points below 0x20 take a single byte.
        if (codePoint < 0x20 ? keptControl(line, pos) : codePoint != 0x7F && (codePoint < 0x80 || codePoint >= 0xA0)) {
            out.append(line.substr(pos, length));
        } else {
            appendEscaped(out, codePoint);
        }
        pos += length;
    }
    return out;
}

// Back quotes allow no escapes inside, so a single unfit character sends the whole text to quote
// instead. A line feed is one of these: two lines come out in double quotes with \n between them.
std::string backQuote(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const auto [codePoint, length] = utf8::decode(text, pos);
        const bool control = codePoint < 0x20 && codePoint != '\t';
        if (length == 0 || codePoint == '`' || control || codePoint == 0x7F || codePoint == 0xFEFF) {
            return quote(text);
        }
        pos += length;
    }
    return fmt::format("`{}`", text);
}

}  // namespace voxmere::log
