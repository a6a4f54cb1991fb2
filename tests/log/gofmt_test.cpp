/*
 * Checks text formatting that follows Go's conventions: quote escapes into double quotes,
 * backQuote prefers raw backquotes, and list prints a vector in brackets.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/gofmt.h"

namespace voxmere::log {
namespace {

TEST(Quote, EscapesLikeGo) {
    // backQuote falls back to the double-quoted form when the text holds a backquote, a line
    // break, another control character or invalid UTF-8. A tab is the exception and stays raw. The
    // nul case passes its length of 5, because a plain literal would end at the zero byte.
    const struct {
        std::string in, quoted, backQuoted;
    } cases[] = {
        {"scroll down", "\"scroll down\"", "`scroll down`"},
        {"", "\"\"", "``"},
        {"say \"hi\"", "\"say \\\"hi\\\"\"", "`say \"hi\"`"},
        {"back\\slash", "\"back\\\\slash\"", "`back\\slash`"},
        {"line\nbreak", "\"line\\nbreak\"", "\"line\\nbreak\""},
        {"tab\there", "\"tab\\there\"", "`tab\there`"},
        {"tick`", "\"tick`\"", "\"tick`\""},
        {"bell\a", "\"bell\\a\"", "\"bell\\a\""},
        {std::string("nul\0x", 5), "\"nul\\x00x\"", "\"nul\\x00x\""},
        {"caf\xC3\xA9", "\"caf\xC3\xA9\"", "`caf\xC3\xA9`"},
        {"bad\xFF", "\"bad\\xff\"", "\"bad\\xff\""},
        {"del\x7F", "\"del\\x7f\"", "\"del\\x7f\""},
        {"(?i)\\bdot.\\b", "\"(?i)\\\\bdot.\\\\b\"", "`(?i)\\bdot.\\b`"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quote(c.in), c.quoted) << c.in;
        EXPECT_EQ(backQuote(c.in), c.backQuoted) << c.in;
    }
}

TEST(List, PrintsElementsBetweenBracketsSeparatedBySpaces) {
    EXPECT_EQ(list(std::vector<std::string>{"open", "the", "door"}), "[open the door]");
    EXPECT_EQ(list(std::vector<std::string>{}), "[]");
    EXPECT_EQ(list(std::vector<int>{1, 2}), "[1 2]");
}

}  // namespace
}  // namespace voxmere::log
