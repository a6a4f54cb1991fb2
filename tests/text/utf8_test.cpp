/*
 * Checks how single UTF-8 characters are decoded and how whole strings are validated. A table of
 * byte sequences goes through both decode and valid, so the two must agree on what is well formed;
 * the later tests decode from positions inside a text and validate strings of several characters.
 * A length of 0 is the sign of refusal throughout.
 */
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace voxmere::utf8 {
namespace {

TEST(Utf8Decode, ReadsOneCharacterOrRefusesIt) {
    const struct {
        const char* name;
        // A std::string, because the NUL row needs one real zero byte; a plain literal would
        // convert to an empty text.
        std::string text;
        char32_t codePoint;  // 0 where refused
        std::size_t length;  // 0 where refused
    } cases[] = {
        {"ASCII", "a", U'a', 1},
        {"NUL", std::string(1, '\0'), 0, 1},
        {"two bytes", "\xC3\xA9", U'\u00E9', 2},
        {"lowest of two bytes", "\xC2\x80", 0x80, 2},
        {"three bytes", "\xE2\x82\xAC", U'\u20AC', 3},
        {"last before the surrogates", "\xED\x9F\xBF", 0xD7FF, 3},
        {"first after the surrogates", "\xEE\x80\x80", 0xE000, 3},
        {"four bytes", "\xF0\x9F\x8E\xA4", 0x1F3A4, 4},
        {"highest code point", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
        {"lone continuation byte", "\x80", 0, 0},
        {"byte FF", "\xFF", 0, 0},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", 0, 0},
        {"overlong slash in two bytes", "\xC0\xAF", 0, 0},
        {"overlong in two bytes, C1", "\xC1\xBF", 0, 0},
        {"overlong in three bytes", "\xE0\x80\xAF", 0, 0},
        {"overlong in four bytes", "\xF0\x8F\xBF\xBF", 0, 0},
        {"high surrogate", "\xED\xA0\x80", 0, 0},
        {"low surrogate", "\xED\xBF\xBF", 0, 0},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
        {"lead F5", "\xF5\x80\x80\x80", 0, 0},
        {"two bytes cut short", "\xC3", 0, 0},
        {"three bytes cut short", "\xE2\x82", 0, 0},
        {"four bytes cut short", "\xF0\x9F\x8E", 0, 0},
        {"broken by ASCII", "\xE2" "a\xAC", 0, 0},
        {"broken by a new lead", "\xC3\xC3\xA9", 0, 0},
    };
    for (const auto& c : cases) {
        const Char got = decode(c.text, 0);
        EXPECT_EQ(got.length, c.length) << c.name;
        if (c.length != 0) {
            EXPECT_EQ(got.codePoint, c.codePoint) << c.name;
        }
        // An accepted row is a single character that fills its text, so validity follows from the
        // length: C3 A9 gives 2 of 2 bytes, F8 88 80 80 80 gives 0 of 5.
        EXPECT_EQ(valid(c.text), c.length == c.text.size()) << c.name;
    }
}

TEST(Utf8Decode, ReadsFromTheGivenPositionAndStopsAtTheEnd) {
    // Split before the b because a hex escape takes in every hex digit that follows. Offsets: a is
    // 0, é is 1 and 2, b is 3, the cut sequence 4 and 5.
    const std::string text = "a\xC3\xA9" "b\xE2\x82";
    EXPECT_EQ(decode(text, 1).codePoint, U'\u00E9');
    EXPECT_EQ(decode(text, 1).length, 2u);
    EXPECT_EQ(decode(text, 3).codePoint, U'b');
    // The last sequence is cut short by the end of the text, not by what lies beyond it.
    EXPECT_EQ(decode(std::string_view(text).substr(0, 5), 4).length, 0u);
    // Offset 2 is the continuation byte A9; decoding does not step back to its lead byte.
    EXPECT_EQ(decode(text, 2).length, 0u);
}

TEST(Utf8Valid, NeedsEveryCharacterValid) {
    EXPECT_TRUE(valid(""));
    EXPECT_TRUE(valid("caf\xC3\xA9 \xF0\x9F\x8E\xA4 ok"));
    EXPECT_FALSE(valid("caf\xC3\xA9 \xED\xA0\x80 no"));
    EXPECT_FALSE(valid("ends in the middle \xF0\x9F"));
}

}  // namespace
}  // namespace voxmere::utf8
