/*
 * Checks how spoken words become numbers: each test builds tables with processNumberSettings,
 * passes a list of words to wordsToFloat, and compares the value, the text form, the count of
 * words used and the error. Most start from the same example numbers and add the words, magnitudes
 * or replacements that their cases need. The later tests press on the limits of a double, from
 * overflow and tiny fractions to digits that cannot be kept exactly. One of them changes the
 * process's locale through a guard object, which must be destroyed before other code relies on the
 * old locale. A last test covers the integer helpers.
 */
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "fixture.h"
#include "interpreter/utilities.h"

namespace voxmere::interpreter {
namespace {

std::vector<std::string> split(const std::string& text) { return splitWords(text); }

// One phrase and its expected reading. The text is kept apart from the value because it holds what
// a double cannot, such as the leading zero of "07".
struct NumberCase {
    std::string words;
    double value;
    std::string text;
    // Counts the words as spoken, including a completion word that ends the number. Where a test
    // handles refusals in the same list, 0 marks a phrase that must give an error, and value and
    // text are then not compared.
    std::int64_t used;
};

// Each case read with "done" as the completion word: its value, its text and the words it took.
void expectReadings(const NumberTables& tables, const std::vector<NumberCase>& cases) {
    for (const NumberCase& c : cases) {
        const SpokenNumber number = wordsToFloat(tables, "done", split(c.words));
        // A failed ASSERT returns from this helper alone: the remaining cases are skipped, but the
        // calling test goes on.
        ASSERT_FALSE(number.error) << c.words << ": " << number.error->message();
        EXPECT_DOUBLE_EQ(number.value, c.value) << c.words;
        EXPECT_EQ(number.text, c.text) << c.words;
        EXPECT_EQ(number.wordsUsed, c.used) << c.words;
    }
}

// The cases also fix where a number stops. "twenty five pixels" uses 2 words and leaves "pixels",
// while "five done x" uses 2 because the completion word is taken along. "minus hello", "hundred"
// and "done" are no errors: they use one word and give 0 with an empty text, so a caller must look
// at the text to tell them from a spoken zero.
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
    expectReadings(tables, cases);
}

// A failure uses no words and leaves the text empty. Matching is case-sensitive, so "Five" is
// refused although "five" is a number word.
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

// A token of digits is read through the alternates of the number words. With those cleared, the
// "2025" that reads as 2025 in the worked examples becomes an error.
TEST(WordsToFloat, DigitsNeedAlternates) {
    settings::NumericData numbers = testing::exampleNumbers();
    for (auto& word : numbers.NumberWords) word.Alternates.clear();
    const SpokenNumber number = wordsToFloat(processNumberSettings(numbers), "done", {"2025"});
    ASSERT_TRUE(number.error);
}

// Replacements change the text before it is read, but wordsUsed still counts the words as spoken.
// "5k" becomes "5 thousand" and uses 1 word, and "twenty uh five" uses 3 although "uh" is removed.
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

// Joins the copies with single spaces and none at either end, so repeated("nine", 3) gives "nine
// nine nine". A count of zero gives an empty string.
std::string repeated(const std::string& word, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += (i > 0 ? " " : "") + word;
    return out;
}

// Readings that once ended the program: a fraction whose digits overflow a double, a part
// multiplied past the largest double, and number words worth a fraction spoken after the point.
TEST(WordsToFloat, FractionsOutOfRange) {
    settings::NumericData numbers = testing::exampleNumbers();
    // Values below one, which a settings file can hold, are added to reach the cases where a word
    // after the point is itself a fraction.
    numbers.NumberWords.push_back({.Word = "cent", .Value = 0.01});
    numbers.NumberWords.push_back({.Word = "speck", .Value = 1e-300});
    const NumberTables tables = processNumberSettings(numbers);
    struct Case {
        std::string words;
        std::string error;
        double value;
        std::string text;
    };
    // The largest double is about 1.8e308, so 309 nines overflow, as does 9 multiplied by 100 some
    // 160 times. "point zero cent" puts 0.01 one decimal place further and gives 0.001. In "three
    // point speck" the 1e-300 is far too small to change 3. The last case has 308 decimals, and 10
    // to the 308th is still finite; the refused one with 310 zeros has 311.
    const std::vector<Case> cases{
        {"point " + repeated("nine", 309), "received a number that is not finite", 0, ""},
        {"point nine " + repeated("hundred", 160), "received a number that is not finite", 0, ""},
        {repeated("nine", 309), "received a number that is not finite", 0, ""},
        {"point " + repeated("zero", 310) + " five", "received too many digits after the point", 0, ""},
        // A part below one has no digits of its own: it stays as it is, and the text form keeps
        // the digit count of the words before it.
        {"point cent", "", 0.01, "0"},
        {"point zero cent", "", 0.001, "0.0"},
        {"three point speck", "", 3, "3"},
        {"minus point cent", "", -0.01, "-0"},
        // The longest fractions that still fit.
        {"point " + repeated("zero", 307) + " five", "", 5e-308, "0." + std::string(307, '0') + "5"},
    };
    for (const Case& c : cases) {
        // Declared outside the macro, which wraps its statement in a block of its own, so that the
        // result can be examined afterwards.
        SpokenNumber number;
        ASSERT_NO_THROW(number = wordsToFloat(tables, "done", split(c.words))) << c.words.substr(0, 40);
        if (!c.error.empty()) {
            ASSERT_TRUE(number.error) << c.words.substr(0, 40);
            EXPECT_EQ(number.error->message(), c.error) << c.words.substr(0, 40);
            // For a refused phrase just the message is compared; the value and text in its row are
            // fillers.
            continue;
        }
        ASSERT_FALSE(number.error) << c.words.substr(0, 40) << ": " << number.error->message();
        EXPECT_DOUBLE_EQ(number.value, c.value) << c.words.substr(0, 40);
        EXPECT_EQ(number.text, c.text) << c.words.substr(0, 40);
    }
}

// Number tables drawn at random, with values a numbers file can hold though no one would write
// them (huge, tiny, negative, infinite, not a number), read against random words: each reading
// is a finite value or an error, never an exception.
TEST(WordsToFloat, GeneratedTablesGiveFiniteValuesOrErrors) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> values{0,     1,      7,    10,   99,  1000, 0.5, 0.01, 1e-300, 5e-324,
                                     -3,    1e300,  1e308, std::numeric_limits<double>::max(), inf, -inf,
                                     std::numeric_limits<double>::quiet_NaN()};
    // Besides an unknown word and the completion word, these are tokens a C number parser may
    // accept in forms nobody speaks: "inf", "nan", hexadecimal, and "1e400", which is beyond a
    // double.
    const std::vector<std::string> extraWords{"x", "done", "1.5", "-2", "inf", "nan", "0x1p9", "1e400", "007"};
    // The fixed seed repeats the same tables and words on every run with the same standard
    // library, so the table and reading numbers in a failure message are enough to find it again.
    std::mt19937 random(9);
    // Gives an index from 0 to size - 1. The size must not be 0, since the subtraction would wrap
    // round to a huge upper bound.
    auto pick = [&](std::size_t size) { return std::uniform_int_distribution<std::size_t>(0, size - 1)(random); };
    for (int table = 0; table < 300; ++table) {
        settings::NumericData numbers;
        std::vector<std::string> vocabulary = extraWords;
        for (int i = 0; i < 6; ++i) {
            const std::string word = "w" + std::to_string(i);
            numbers.NumberWords.push_back({.Word = word, .Alternates = {std::to_string(i)}, .Value = values[pick(values.size())],
                                           .MayBeDigitOneOfTwo = pick(2) == 1, .MayBeDigitTwoOfTwo = pick(2) == 1});
            vocabulary.push_back(word);
        }
        for (int i = 0; i < 3; ++i) {
            const std::string word = "m" + std::to_string(i);
            // The first magnitude is fixed at 1, so each table has one that leaves values
            // unchanged; the other two can be zero, negative or not finite.
            numbers.Magnitudes.push_back({word, i == 0 ? 1 : values[pick(values.size())], pick(2) == 1});
            vocabulary.push_back(word);
        }
        numbers.Magnitudes.push_back({".", 1, true});
        numbers.SignWords = {{"s", values[pick(values.size())]}};
        vocabulary.push_back("s");
        const NumberTables tables = processNumberSettings(numbers);
        for (int reading = 0; reading < 40; ++reading) {
            // Mostly short readings, some long enough to overflow.
            const std::size_t length = pick(4) == 0 ? 300 + pick(200) : 1 + pick(12);
            std::vector<std::string> words;
            for (std::size_t i = 0; i < length; ++i) words.push_back(vocabulary[pick(vocabulary.size())]);
            SpokenNumber number;
            ASSERT_NO_THROW(number = wordsToFloat(tables, "done", words)) << "table " << table << " reading " << reading;
            if (!number.error) {
                EXPECT_TRUE(std::isfinite(number.value)) << "table " << table << " reading " << reading;
            }
        }
    }
}

// What was said is what is read: every digit of a long fraction, magnitudes that multiply the
// whole number before them, and a refusal where a double cannot keep the digits.
TEST(WordsToFloat, SpokenValuesOfLongAndScaledNumbers) {
    settings::NumericData numbers = testing::exampleNumbers();
    numbers.Magnitudes.push_back({"million", 1e6, true});
    numbers.Magnitudes.push_back({".", 1, true});
    const NumberTables tables = processNumberSettings(numbers);
    // A magnitude scales the whole number before it when it is larger than what came before: "one
    // thousand two hundred million" is 1200 times 1e6. Otherwise the parts add up, as in 2000000 +
    // 300000 + 5. Decimals are scaled too, so "one point two five hundred" is 1.25 times 100, or
    // 125. With "one point two three four five thousand six" one decimal is left over, 1234.5, so
    // the number ends after 7 words and "six" is not taken.
    const std::vector<NumberCase> cases{
        {"point " + repeated("nine", 15), 0.999999999999999, "0.999999999999999", 16},
        {"point 999999999999999", 0.999999999999999, "0.999999999999999", 2},
        {"one point " + repeated("nine", 14), 1.99999999999999, "1.99999999999999", 16},
        {"9007199254740991", 9007199254740991.0, "9007199254740991", 1},
        {"nine million million", 9e12, "9000000000000", 3},
        {"one thousand thousand", 1e6, "1000000", 3},
        {"one thousand two hundred million", 1.2e9, "1200000000", 5},
        {"two million three hundred thousand five", 2300005, "2300005", 6},
        {"one point five million", 1500000, "1500000", 4},
        {"1.5 million", 1500000, "1500000", 2},
        {"minus two point five thousand", -2500, "-2500", 5},
        {"one point five million three hundred thousand", 1800000, "1800000", 7},
        {"one point two five hundred", 125, "125", 5},
        {"point five thousand", 500, "500", 3},
        // Decimals the magnitude does not take up stay, and the number ends there.
        {"one point two three four five thousand six", 1234.5, "1234.5", 7},
        {"three point one four done", 3.14, "3.14", 5},
        // A second point is no part of the number.
        {"one point two point three", 1.2, "1.2", 3},
        {"1.2.3", 0, "", 0},
    };
    for (const NumberCase& c : cases) {
        const SpokenNumber number = wordsToFloat(tables, "done", split(c.words));
        if (c.used == 0) {
            EXPECT_TRUE(number.error) << c.words;
            continue;
        }
        ASSERT_FALSE(number.error) << c.words << ": " << number.error->message();
        EXPECT_DOUBLE_EQ(number.value, c.value) << c.words;
        EXPECT_EQ(number.text, c.text) << c.words;
        EXPECT_EQ(number.wordsUsed, c.used) << c.words;
    }
    // The limit lies at 2 to the 53rd, 9007199254740992, from which a double no longer tells all
    // neighbouring integers apart. That number is refused here, and the one below it is read in
    // the cases above. Decimals count as digits as well: 15 nines after the point are kept, 16 are
    // refused. The literals are wrapped in std::string because all elements of the braced list
    // must have one type.
    for (const std::string& words : {std::string("12345678901234567890"), std::string("9007199254740992"),
                                     "point " + repeated("nine", 16), "one point " + repeated("nine", 16),
                                     std::string("nine million million million")}) {
        const SpokenNumber number = wordsToFloat(tables, "done", split(words));
        ASSERT_TRUE(number.error) << words << " read as " << number.text;
        EXPECT_EQ(number.error->message(), "received a number with more digits than can be kept exactly") << words;
        EXPECT_TRUE(number.numberRefused) << words;
    }
}

// The sign belongs in front of the leading zeros of the text form.
TEST(WordsToFloat, SignBeforeLeadingZeros) {
    settings::NumericData numbers = testing::exampleNumbers();
    numbers.Replacements = {{.Input = "oh", .Output = "zero", .MatchWholeWord = true}};
    const NumberTables tables = processNumberSettings(numbers);
    // The sign goes before the kept zeros, as in "-007", whether they come from words, from a
    // replacement or from a token such as "07". A plain zero takes no sign: "minus zero" gives
    // "0", though both words are used.
    const std::vector<NumberCase> cases{
        {"minus zero seven", -7, "-07", 3},
        {"minus zero zero seven", -7, "-007", 4},
        {"minus oh seven", -7, "-07", 3},
        {"minus 07", -7, "-07", 2},
        {"minus zero zero point five", -0.5, "-00.5", 5},
        {"minus zero point zero five", -0.05, "-0.05", 5},
        {"minus zero", 0, "0", 2},
        {"zero seven", 7, "07", 2},
    };
    expectReadings(tables, cases);
}

// Sets a locale whose decimal separator is a comma for the life of the object, generating one
// in a temporary folder when the system has none installed.
class CommaDecimalLocale {
public:
    CommaDecimalLocale() {
        const char* previous = std::setlocale(LC_ALL, nullptr);
        // Copied at once, because later calls to setlocale may overwrite the text behind the
        // returned pointer.
        previous_ = previous ? previous : "C";
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "German_Germany.1252", "de-DE"}) {
            if (use(name)) return;
        }
        // Without the localedef tool no locale can be made. The object then stays inactive with an
        // empty folder_, and the destructor has no folder to remove.
        if (std::system("localedef --help >/dev/null 2>&1") != 0) return;
        // The random suffix keeps test processes running side by side out of each other's folder.
        // Once folder_ is set the destructor removes it, even if generating the locale fails.
        folder_ = std::filesystem::temp_directory_path() /
                  ("comma-locale-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder_);
        const std::string command =
            "localedef -i de_DE -f UTF-8 '" + (folder_ / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
        // localedef also fails on mere warnings, after writing the locale.
        if (std::system(command.c_str()) != 0 && !std::filesystem::exists(folder_ / "de_DE.UTF-8")) return;
        // The C library looks in LOCPATH when a locale is set, so this must come before the call
        // to use.
        setLocalePath("LOCPATH=" + folder_.string());
        use("de_DE.UTF-8");
    }
    ~CommaDecimalLocale() {
        // Runs whether or not a comma locale was found; restoring the saved locale does no harm
        // when nothing was changed.
        std::setlocale(LC_ALL, previous_.c_str());
        if (folder_.empty()) return;
        setLocalePath("LOCPATH=");
        // Receives a failure to remove the folder, which would otherwise be thrown out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    // A copy would restore the locale and remove the folder a second time, possibly while the
    // first object still needs them.
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

    bool active() const { return active_; }

private:
    // putenv keeps the text itself, so each text must outlive the process's use of it.
    static void setLocalePath(const std::string& assignment) {
        // A deque never moves its elements.
        static std::deque<std::string> assignments;
        assignments.push_back(assignment);
        putenv(assignments.back().data());
    }

    // Keeps the locale just when its decimal separator really is a comma. One that can be set but
    // uses another separator is undone, so the next name is tried from the saved locale.
    bool use(const char* name) {
        if (!std::setlocale(LC_ALL, name)) return false;
        active_ = std::string(std::localeconv()->decimal_point) == ",";
        if (!active_) std::setlocale(LC_ALL, previous_.c_str());
        return active_;
    }

    std::string previous_;
    std::filesystem::path folder_;
    bool active_ = false;
};

// Digits from the recognizer read the same whatever the desktop's locale.
TEST(WordsToFloat, NumberTokensIgnoreTheLocale) {
    settings::NumericData numbers = testing::exampleNumbers();
    numbers.Magnitudes.push_back({".", 1, true});
    const NumberTables tables = processNumberSettings(numbers);
    // Lives until the test returns, so the old locale also comes back after a skip or a failed
    // assertion.
    CommaDecimalLocale locale;
    if (!locale.active()) GTEST_SKIP() << "no locale with a decimal comma can be set on this system";
    char* end = nullptr;
    const char* text = "1.5";
    std::strtod(text, &end);
    // With a decimal comma in force, strtod stops at the point and reads just "1", leaving end one
    // character in. If it reads further, the locale has no effect on parsing and the cases below
    // would prove nothing.
    if (end != text + 1) GTEST_SKIP() << "this C library reads numbers without the locale";
    for (const NumberCase& c : std::vector<NumberCase>{{"1.5", 1.5, "1.5", 1}, {"12.05", 12.05, "12.05", 1}}) {
        const SpokenNumber number = wordsToFloat(tables, "done", {c.words});
        ASSERT_FALSE(number.error) << c.words << ": " << number.error->message();
        EXPECT_DOUBLE_EQ(number.value, c.value) << c.words;
        EXPECT_EQ(number.text, c.text) << c.words;
        EXPECT_EQ(number.wordsUsed, c.used) << c.words;
    }
}

TEST(BoundInteger, ClampsToEitherEnd) {
    EXPECT_EQ(boundInteger(-5, 0, 1919, "mouseGo"), 0);
    EXPECT_EQ(boundInteger(2000, 0, 1079, "mouseGo"), 1079);
    EXPECT_EQ(boundInteger(7, 0, 10, "mouseGo"), 7);
    EXPECT_EQ(minInteger(4, 2), 2);
    // Truncation goes towards zero, so -2.9 gives -2 and not -3. A value beyond the integer range
    // is held at the limit, where a plain cast would be undefined.
    EXPECT_EQ(truncateToInteger(-2.9), -2);
    EXPECT_EQ(truncateToInteger(1e300), INT64_MAX);
}

}  // namespace
}  // namespace voxmere::interpreter
