/*
 * Checks the conversions between UTF-8 and UTF-16 in both directions, including what invalid input
 * turns into.
 */
#include "platform/utf16.h"

#include <gtest/gtest.h>

#include <string>

namespace voxmere::platform {
namespace {

struct Utf16Case {
    std::string utf8;
    std::wstring utf16;
};

TEST(Utf16Test, ConvertsBothWays) {
    // Strings with a zero character are built with an explicit length, since a plain literal would
    // end at the zero.
    const Utf16Case cases[] = {
        {"", L""},
        {"data_dir", L"data_dir"},
        {"d\xC3\xA4t\xC3\xA4", L"d\u00E4t\u00E4"},
        {"\xE6\x97\xA5\xE6\x9C\xAC", L"\u65E5\u672C"},
        // A surrogate pair in UTF-16.
        {"\xF0\x9F\x8E\xA4", std::wstring{wchar_t(0xD83C), wchar_t(0xDFA4)}},
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
    };
    for (const Utf16Case& c : cases) {
        EXPECT_EQ(toUtf16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(toUtf8(c.utf16), c.utf8) << c.utf8;
    }
}

TEST(Utf16Test, InvalidInputBecomesReplacementCharacters) {
    // The literal is split because a hex escape would otherwise take the b as another digit.
    EXPECT_EQ(toUtf16("a\xFF" "b"), L"a\uFFFDb");
    // A high surrogate without its low half has no UTF-8 form, so it becomes U+FFFD, the bytes EF
    // BF BD.
    EXPECT_EQ(toUtf8(std::wstring{L'a', wchar_t(0xD800), L'b'}), "a\xEF\xBF\xBD" "b");
}

}  // namespace
}  // namespace voxmere::platform
