#pragma once
// The one UTF-8 decoder of the program: the log's quoting, the dictation's character handling and
// mimic's phrase check all read text through it, so that they agree on what is valid and on what
// separates words.

#include <cstddef>
#include <string_view>

namespace voxmere::utf8 {

// One character read from UTF-8 text. length is 0 where the bytes are not valid UTF-8: a stray
// continuation byte, a lead byte no sequence has, a sequence cut short or broken by a byte that
// does not continue it, an overlong form, a surrogate, or a value beyond U+10FFFF.
struct Char {
    char32_t codePoint = 0;
    std::size_t length = 0;
};

// The character that starts at text[pos]; pos must be inside text.
Char decode(std::string_view text, std::size_t pos);

bool valid(std::string_view text);

// Unicode white space: what separates the words of a phrase.
bool isSpace(char32_t codePoint);

}  // namespace voxmere::utf8
