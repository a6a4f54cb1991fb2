/*
 * Checks how a raw transcript becomes words and how those words are consumed. formatTranscript
 * cleans up punctuation and white space, splitWords cuts the result, and WordList hands words out
 * from the front. The case mappings are tested on letters outside ASCII.
 */
#include <gtest/gtest.h>

#include "interpreter/unicode.h"
#include "interpreter/words.h"

namespace voxmere::interpreter {
namespace {

TEST(FormatTranscript, NormalisesPunctuationAndSplits) {
    struct Case {
        std::string transcript;
        std::vector<std::string> words;
    };
    // A point's neighbours decide its fate: between letters it becomes the word "dot", before a
    // digit at the start of a word it stays, and in "end.5" it is dropped, giving "end5".
    const std::vector<Case> cases{
        {"Hello, World.", {"Hello", "World"}},
        {"Visit example.com", {"Visit", "example", "dot", "com"}},
        {"and/or", {"and", "slash", "or"}},
        {"  what? \"yes\"! ", {"what", "yes"}},
        {"don't re-enter 10:30", {"don't", "re-enter", "10:30"}},
        // A decimal point stays for the number words to read; full stops go.
        {"3.14", {"3.14"}},
        {"Go down 2.5.", {"Go", "down", "2.5"}},
        {"by .5 or\t.25", {"by", ".5", "or", ".25"}},
        {"1,000.5", {"1000.5"}},
        {"end.5 and 5. Then", {"end5", "and", "5", "Then"}},
        {"version 1.2.3...", {"version", "1.2.3"}},
        {"", {}},
        {"?!.,", {}},
        {"tab\tnew\nline\u00a0nbsp\u2003em", {"tab", "new", "line", "nbsp", "em"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(splitWords(formatTranscript(c.transcript)), c.words) << c.transcript;
    }
}

TEST(FormatTranscript, TrimsUnicodeSpaceAtTheEnds) {
    EXPECT_EQ(formatTranscript("\u3000 a b \u2028"), "a b");
}

TEST(WordList, PopPeakAndLowerWords) {
    WordList words({"Jump", "TO", "Line", "Ünïcode"});
    // Peaking lowers the words and removes nothing. Asking for five of the four gives an empty
    // string, not a shorter phrase.
    EXPECT_EQ(words.peak(2), "jump to");
    EXPECT_EQ(words.peak(5), "");
    EXPECT_EQ(words.peak(4), "jump to line ünïcode");
    EXPECT_EQ(words.pop(false), "Jump");
    EXPECT_EQ(words.pop(true), "to");
    EXPECT_EQ(words.lowerWords(), (std::vector<std::string>{"line", "ünïcode"}));
    EXPECT_EQ(words.size(), 2u);
    // Dropping more words than remain empties the list, and popping from it then gives an empty
    // string.
    words.drop(5);
    EXPECT_EQ(words.size(), 0u);
    EXPECT_EQ(words.pop(true), "");
}

TEST(Unicode, CaseMappingBeyondAscii) {
    // A capital sigma at the end of a word becomes σ, not the final form ς: letters are mapped
    // without regard to their position.
    EXPECT_EQ(toLower("ÄÖÜ ΣΑΣ Straße"), "äöü σασ straße");
    EXPECT_EQ(toUpper("éa"), "ÉA");
    EXPECT_EQ(toTitle("hELLO wORLD élan"), "Hello World Élan");
}

}  // namespace
}  // namespace voxmere::interpreter
