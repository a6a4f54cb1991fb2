/*
 * Cleans a transcript, cuts it into words and hands those words out from the front.
 * formatTranscript prepares the text, splitWords cuts it, and a WordList built from the result is
 * consumed by pop and drop. Consuming erases nothing: it only advances front_, which must never
 * pass words_.size(), because size() is an unsigned subtraction and would wrap to a huge number.
 */
#include "interpreter/words.h"

#include "interpreter/unicode.h"

namespace voxmere::interpreter {

std::string WordList::pop(bool lowerCase) {
    if (size() == 0) return {};
    // Leaves a moved-from string in the slot, which is fine because reading starts at front_, now
    // one further on.
    std::string word = std::move(words_[front_++]);
    return lowerCase ? toLower(word) : word;
}

std::string WordList::peak(std::size_t count) const {
    // All or nothing: asking for three words when two are left gives the empty string, not the
    // two.
    if (count == 0 || size() < count) return {};
    std::string joined;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) joined.push_back(' ');
        joined += words_[front_ + i];
    }
    return toLower(joined);
}

std::vector<std::string> WordList::lowerWords() const {
    std::vector<std::string> lowered;
    lowered.reserve(size());
    for (std::size_t i = front_; i < words_.size(); ++i) lowered.push_back(toLower(words_[i]));
    return lowered;
}

std::vector<std::string> WordList::remaining() const {
    return std::vector<std::string>(words_.begin() + static_cast<std::ptrdiff_t>(front_), words_.end());
}

void WordList::drop(std::size_t count) { front_ += std::min(count, size()); }

namespace {
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::size_t position = 0;
    while ((position = text.find(from, position)) != std::string::npos) {
        text.replace(position, from.size(), to);
        // Steps over the inserted text so that it is not searched again. With an empty replacement
        // the position stays put, so "!!" loses both marks.
        position += to.size();
    }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Removes the full stops a recognizer ends sentences with, but keeps a decimal point: a "." with
// a digit after it and a digit, a space or nothing before it (3.14, .5), which the number words
// read as the point.
void removeFullStops(std::string& text) {
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '.') {
            kept.push_back(text[i]);
            continue;
        }
        const bool digitAfter = i + 1 < text.size() && isDigit(text[i + 1]);
        // Looks at what was kept, not at the raw text, so a stop already dropped does not count:
        // "3..5" loses its first stop, then keeps the second after the 3 and becomes "3.5". "a.5"
        // becomes "a5".
        const bool numberBefore = kept.empty() || isDigit(kept.back()) || isAsciiSpace(kept.back());
        if (digitAfter && numberBefore) kept.push_back('.');
    }
    text = std::move(kept);
}
}  // namespace

std::string formatTranscript(std::string_view transcript) {
    std::string text(transcript);
    // Must run before removeFullStops, which would drop this dot, as no digit follows it, and
    // leave "com" glued to the word before.
    replaceAll(text, ".com", " dot com");
    replaceAll(text, "/", " slash ");
    removeFullStops(text);
    // Replaced by nothing rather than by a space, so "1,000" stays one word, "1000".
    for (std::string_view removed : {"?", ",", "!", "\""}) replaceAll(text, removed, "");
    const std::u32string runes = decodeUtf8(text);
    std::size_t first = 0;
    std::size_t last = runes.size();
    while (first < last && isSpaceRune(runes[first])) ++first;
    while (last > first && isSpaceRune(runes[last - 1])) --last;
    return encodeUtf8(std::u32string_view(runes).substr(first, last - first));
}

std::vector<std::string> splitWords(std::string_view text) {
    std::vector<std::string> words;
    std::u32string current;
    for (char32_t rune : decodeUtf8(text)) {
        if (isSpaceRune(rune)) {
            if (!current.empty()) words.push_back(encodeUtf8(current));
            current.clear();
        } else {
            current.push_back(rune);
        }
    }
    // The last word has no white space after it to push it out in the loop.
    if (!current.empty()) words.push_back(encodeUtf8(current));
    return words;
}

}  // namespace voxmere::interpreter
