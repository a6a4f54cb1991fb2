#include <gtest/gtest.h>

#include "fixture.h"
#include "interpreter/utilities.h"

namespace voxmere::interpreter {
namespace {

std::vector<std::string> split(const std::string& text) { return splitWords(text); }

struct NumberCase {
    std::string words;
    double value;
    std::string text;
    std::int64_t used;
};

TEST(WordsToFloat, WorkedExamples) {
    const NumberTables tables = processNumberSettings(testing::exampleNumbers());
    const std::vector<NumberCase> cases{
        {"five", 5, "5", 1},
        {"twenty five", 25, "25", 2},
        {"two hundred fifty five", 255, "255", 4},
        {"nineteen eighty four", 1984, "1984", 3},
        {"one two three", 123, "123", 3},
        {"twelve thirty", 1230, "1230", 2},
        {"zero seven", 7, "07", 2},
        {"zero zero", 0, "00", 2},
        {"three point one four", 3.14, "3.14", 4},
        {"point zero five", 0.05, "0.05", 3},
        {"zero point five", 0.5, "0.5", 3},
        {"five point", 5, "5", 2},
        {"minus twelve", -12, "-12", 2},
        {"one thousand two hundred", 1200, "1200", 4},
        {"one hundred thousand", 100000, "100000", 3},
        {"twenty five pixels", 25, "25", 2},
        {"five done x", 5, "5", 2},
        {"25", 25, "25", 1},
        {"2025", 2025, "2025", 1},
        {"minus hello", 0, "", 1},
        {"hundred", 0, "", 1},
        {"done", 0, "", 1},
    };
    for (const NumberCase& c : cases) {
        const SpokenNumber number = wordsToFloat(tables, "done", split(c.words));
        ASSERT_FALSE(number.error) << c.words << ": " << number.error->message();
        EXPECT_DOUBLE_EQ(number.value, c.value) << c.words;
        EXPECT_EQ(number.text, c.text) << c.words;
        EXPECT_EQ(number.wordsUsed, c.used) << c.words;
    }
}

TEST(WordsToFloat, Failures) {
    const NumberTables tables = processNumberSettings(testing::exampleNumbers());
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "empty list of words"},
        {"minus", "received only a sign word"},
        {"hello", "first word was not part of a number"},
        {"Five", "first word was not part of a number"},
    };
    for (const auto& [words, message] : cases) {
        const SpokenNumber number = wordsToFloat(tables, "done", split(words));
        ASSERT_TRUE(number.error) << words;
        EXPECT_EQ(number.error->message(), message) << words;
        EXPECT_EQ(number.wordsUsed, 0);
        EXPECT_EQ(number.text, "");
    }
}

TEST(WordsToFloat, DigitsNeedAlternates) {
    settings::NumericData numbers = testing::exampleNumbers();
    for (auto& word : numbers.NumberWords) word.Alternates.clear();
    const SpokenNumber number = wordsToFloat(processNumberSettings(numbers), "done", {"2025"});
    ASSERT_TRUE(number.error);
}

TEST(WordsToFloat, Replacements) {
    settings::NumericData numbers = testing::exampleNumbers();
    numbers.Replacements = {
        {.Input = "k", .Output = " thousand", .MatchWholeWord = false},
        {.Input = "uh", .Output = "", .MatchWholeWord = true},
        {.Input = "for", .Output = "four", .MatchWholeWord = true},
    };
    const NumberTables tables = processNumberSettings(numbers);
    struct Case {
        std::string words;
        double value;
        std::int64_t used;
    };
    for (const Case& c : std::vector<Case>{{"5k", 5000, 1}, {"twenty uh five", 25, 3}, {"for", 4, 1},
                                           {"fork", 0, 0}}) {
        const SpokenNumber number = wordsToFloat(tables, "done", split(c.words));
        if (c.used == 0) {
            // "fork" holds "k": it becomes "for thousand", and "for" is no number word.
            EXPECT_TRUE(number.error) << c.words;
            continue;
        }
        ASSERT_FALSE(number.error) << c.words;
        EXPECT_DOUBLE_EQ(number.value, c.value) << c.words;
        EXPECT_EQ(number.wordsUsed, c.used) << c.words;
    }
}

TEST(BoundInteger, ClampsToEitherEnd) {
    EXPECT_EQ(boundInteger(-5, 0, 1919, "mouseGo"), 0);
    EXPECT_EQ(boundInteger(2000, 0, 1079, "mouseGo"), 1079);
    EXPECT_EQ(boundInteger(7, 0, 10, "mouseGo"), 7);
    EXPECT_EQ(minInteger(4, 2), 2);
    EXPECT_EQ(truncateToInteger(-2.9), -2);
    EXPECT_EQ(truncateToInteger(1e300), INT64_MAX);
}

}  // namespace
}  // namespace voxmere::interpreter
