#pragma once
// Small helpers that print values the way the program's message texts expect: quoted strings
// with backslash escapes, back-quoted strings, and lists as "[a b c]".

#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace voxmere::log {

// The text in double quotes; quotes, backslashes, control characters and invalid UTF-8 bytes
// escaped with backslashes, printable characters kept as they are.
std::string quote(std::string_view text);

// The text between back quotes when it holds no back quote, no control character other than
// tab and only valid UTF-8; otherwise the same as quote.
std::string backQuote(std::string_view text);

// Whether a log line holds what escapeControls changes.
bool needsEscaping(std::string_view line);
// The line with every control character other than tab, line feed and a carriage return before
// a line feed, and every byte that is not valid UTF-8, escaped as quote escapes them; so that
// text from outside (phrases, recognizer text, file names) cannot reach a terminal raw.
std::string escapeControls(std::string_view line);

// The elements between square brackets, separated by single spaces.
template <class Range>
std::string list(const Range& items) {
    return fmt::format("[{}]", fmt::join(items, " "));
}

}  // namespace voxmere::log
