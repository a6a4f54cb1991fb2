#pragma once
// The words of one utterance, consumed from the front.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace voxmere::interpreter {

class WordList {
public:
    WordList() = default;
    explicit WordList(std::vector<std::string> words) : words_(std::move(words)) {}

    // Removes the first word; the empty string when none is left.
    std::string pop(bool lowerCase);
    // The first count words, lower case, joined by single spaces; empty when fewer are left.
    std::string peak(std::size_t count) const;
    std::vector<std::string> lowerWords() const;
    std::size_t size() const { return words_.size() - front_; }
    // The remaining words as they are, first word first.
    std::vector<std::string> remaining() const;
    void drop(std::size_t count);

private:
    std::vector<std::string> words_;
    std::size_t front_ = 0;
};

// Punctuation the recognizers add is removed or spelled out before the text is cut into words.
std::string formatTranscript(std::string_view transcript);
// Cuts at every run of Unicode white space; no word is empty.
std::vector<std::string> splitWords(std::string_view text);

}  // namespace voxmere::interpreter
