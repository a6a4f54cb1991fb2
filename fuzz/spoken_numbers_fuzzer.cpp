// Reads a spoken number with a number table the input chooses. The input is text:
//
//   sign <word> <value>
//   word <word> <value> <flags> [<alternate>...]    flags: "-", or "1" and/or "2" for
//                                                    may be digit one / two of two
//   magnitude <word> <factor> [part]
//   replace <input> whole|part [<output word>...]
//   completion <word>
//   --
//   <the spoken words>
//
// Without a "--" line the whole input is the words, read with the shipped numbers.yaml and
// argument completion word. Besides not crashing, a number's text carries its sign in front, and
// with a table of whole number words and factors (as the shipped one) the values are checked:
// - the text form reads back as the value;
// - digits said one by one, with at most one decimal point, give exactly the number they spell,
//   or a refusal when a double cannot keep them all;
// - a magnitude at the end multiplies the number before it when that number holds no larger
//   magnitude ("nine million" then "million", "one point five" then "million").

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fuzz_text.h"
#include "interpreter/utilities.h"
#include "settings/yaml_decode.h"

namespace {

using namespace voxmere;
using namespace voxmere::fuzzing;

settings::NumericData shippedNumbers;
std::string shippedCompletion;

void addDefinition(const std::vector<std::string>& fields, settings::NumericData& numbers, std::string& completion) {
    if (fields.empty()) return;
    const std::string& kind = fields[0];
    if (kind == "completion" && fields.size() >= 2) {
        completion = fields[1];
        return;
    }
    if (kind == "replace" && fields.size() >= 3) {
        settings::Replacement replacement{.Input = fields[1], .MatchWholeWord = fields[2] == "whole"};
        for (std::size_t i = 3; i < fields.size(); ++i) {
            if (i > 3) replacement.Output += ' ';
            replacement.Output += fields[i];
        }
        numbers.Replacements.push_back(std::move(replacement));
        return;
    }
    if (fields.size() < 3) return;
    const std::optional<double> value = parseNumber(fields[2]);
    if (!value) return;
    if (kind == "sign") {
        numbers.SignWords.push_back({.Word = fields[1], .Value = *value});
    } else if (kind == "magnitude") {
        numbers.Magnitudes.push_back(
            {.Word = fields[1], .Factor = *value, .IsPartDelimiter = fields.size() > 3 && fields[3] == "part"});
    } else if (kind == "word" && fields.size() >= 4) {
        settings::NumberWord word{.Word = fields[1],
                                  .Value = *value,
                                  .MayBeDigitOneOfTwo = fields[3].find('1') != std::string::npos,
                                  .MayBeDigitTwoOfTwo = fields[3].find('2') != std::string::npos};
        word.Alternates.assign(fields.begin() + 4, fields.end());
        numbers.NumberWords.push_back(std::move(word));
    }
}

// A table whose readings can be judged: whole number words, whole factors, signs of one.
bool judgeable(const settings::NumericData& numbers) {
    const auto whole = [](double value, double most) { return value >= 0 && value <= most && std::floor(value) == value; };
    for (const auto& word : numbers.NumberWords) {
        if (!whole(word.Value, 1e9)) return false;
    }
    for (const auto& magnitude : numbers.Magnitudes) {
        if (!whole(magnitude.Factor, 1e15) || magnitude.Factor == 0) return false;
    }
    for (const auto& sign : numbers.SignWords) {
        if (sign.Value != 1 && sign.Value != -1) return false;
    }
    return true;
}

[[noreturn]] void fail(const std::string& words, const std::string& what) {
    std::fprintf(stderr, "wordsToFloat(%s): %s\n", words.c_str(), what.c_str());
    std::abort();
}

bool closeTo(double a, double b, double relative) {
    return std::fabs(a - b) <= relative * std::fmax(1.0, std::fmax(std::fabs(a), std::fabs(b)));
}

struct Judge {
    const interpreter::NumberTables& tables;
    const std::string& completion;
    std::string said;

    bool replaced(const std::string& word) const {
        for (const auto& replacement : tables.pNumberReplacements) {
            if (replacement.MatchWholeWord ? word == replacement.Input
                                           : !replacement.Input.empty() && word.find(replacement.Input) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    const settings::NumberWord* numberWord(const std::string& piece) const {
        const auto found = tables.pNumberWords.find(piece);
        return found == tables.pNumberWords.end() ? nullptr : &found->second;
    }
    const settings::Magnitude* magnitude(const std::string& piece) const {
        const auto found = tables.pNumberMagnitudes.find(piece);
        return found == tables.pNumberMagnitudes.end() ? nullptr : &found->second;
    }
    // Whether the reading takes the word apart character by character: any spelling of a
    // floating-point number (signs, exponents, hexadecimal, infinity and not-a-number too).
    static bool floatToken(std::string_view word) {
        if (!word.empty() && (word.front() == '+' || word.front() == '-')) word.remove_prefix(1);
        auto format = std::chars_format::general;
        if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
            word.remove_prefix(2);
            format = std::chars_format::hex;
        }
        if (word.empty() || word.front() == '+' || word.front() == '-') return false;
        double value = 0;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, format);
        return end == word.data() + word.size() && (error == std::errc() || error == std::errc::result_out_of_range);
    }
    // The pieces a word is read as, when no replacement touches it and it is plain: its digits
    // and at most one point, or the word itself.
    std::optional<std::vector<std::string>> pieces(const std::string& word) const {
        if (replaced(word)) return std::nullopt;
        if (!floatToken(word)) return std::vector<std::string>{word};
        const bool plainDigits = word.find_first_not_of("0123456789.") == std::string::npos &&
                                 word.find('.') == word.rfind('.');
        if (!plainDigits) return std::nullopt;
        std::vector<std::string> out;
        for (char c : word) out.emplace_back(1, c);
        return out;
    }
    // A word after which no reading can go on.
    bool ends(const std::string& word) const {
        return !replaced(word) && !numberWord(word) && !magnitude(word) && !floatToken(word);
    }

    // The digit a piece stands for, or -1; a decimal point is 10.
    int digit(const std::string& piece) const {
        if (const auto* word = numberWord(piece)) {
            const bool single = word->Value >= 0 && word->Value <= 9 && !word->MayBeDigitOneOfTwo;
            return single ? static_cast<int>(word->Value) : -1;
        }
        if (const auto* m = magnitude(piece); m && m->Factor == 1) return 10;
        return -1;
    }

    void digitsSpellTheirNumber(const std::vector<std::string>& words, const interpreter::SpokenNumber& number) const {
        if (words.empty() || tables.pNumberSignWords.contains(words.front())) return;
        std::string spelled;
        std::size_t used = 0;
        bool point = false;
        for (; used < words.size(); ++used) {
            const auto read = pieces(words[used]);
            if (!read) return;
            std::string word;
            for (const std::string& piece : *read) {
                const int d = digit(piece);
                if (d < 0 || (d == 10 && point)) {
                    word.clear();
                    break;
                }
                point = point || d == 10;
                word += d == 10 ? '.' : static_cast<char>('0' + d);
            }
            if (word.empty()) break;
            spelled += word;
        }
        if (used == 0) return;
        if (used < words.size()) {
            if (!ends(words[used])) return;
            if (words[used] == completion) ++used;
        }
        // The spelled digits as a whole number, its decimal places, and the text form.
        const std::size_t dot = spelled.find('.');
        const std::size_t places = dot == std::string::npos ? 0 : spelled.size() - dot - 1;
        std::string allDigits = spelled;
        if (dot != std::string::npos) allDigits.erase(dot, 1);
        const std::size_t significant = allDigits.find_first_not_of('0');
        const std::string numerator = significant == std::string::npos ? "0" : allDigits.substr(significant);
        const double whole = numerator.size() > 20 ? 1e30 : std::strtod(numerator.c_str(), nullptr);
        if (places > 290) return;  // near the smallest doubles, digits are lost anyway
        if (whole >= 9007199254740992.0) {
            if (!number.error || !number.numberRefused) fail(said, "kept more digits than a double holds: " + number.text);
            return;
        }
        if (whole >= 4503599627370496.0) return;  // 2^52: either answer is fair
        if (number.error) fail(said, "refused the digits " + spelled + ": " + number.error->message());
        if (static_cast<std::size_t>(number.wordsUsed) != used) {
            fail(said, "used " + std::to_string(number.wordsUsed) + " words of the digits " + spelled);
        }
        std::string expectedText = spelled;
        if (expectedText.front() == '.') expectedText.insert(0, "0");
        if (expectedText.back() == '.') expectedText.pop_back();
        const double expected = allDigits.find_first_not_of('0') == std::string::npos ? 0 : std::strtod(expectedText.c_str(), nullptr);
        if (!closeTo(number.value, expected, 1e-15)) fail(said, "read the digits " + spelled + " as " + number.text);
        if (whole < 281474976710656.0 && number.text != expectedText) {  // 2^48: the text is exact
            fail(said, "gave the text " + number.text + " for the digits " + spelled);
        }
    }

    void textReadsAsTheValue(const interpreter::SpokenNumber& number) const {
        if (number.text.empty()) {
            if (number.value != 0) fail(said, "no text for a value other than zero");
            return;
        }
        char* end = nullptr;
        const double read = std::strtod(number.text.c_str(), &end);
        if (end != number.text.c_str() + number.text.size()) fail(said, "the text " + number.text + " is no number");
        if (!closeTo(read, number.value, 1e-12)) fail(said, "the text " + number.text + " is not the value");
    }

    void lastMagnitudeMultiplies(const std::vector<std::string>& words, const interpreter::SpokenNumber& number) const {
        if (number.error || number.wordsUsed < 2) return;
        const std::size_t last = static_cast<std::size_t>(number.wordsUsed) - 1;
        const settings::Magnitude* m = magnitude(words[last]);
        if (!m || !m->IsPartDelimiter || m->Factor <= 1 || words[last] == completion || replaced(words[last]) ||
            numberWord(words[last])) {
            return;
        }
        // Digits of a word the reading stopped in still count; such a reading is not judged here.
        if (last + 1 < words.size() && !ends(words[last + 1])) return;
        const std::vector<std::string> before(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(last));
        for (std::size_t i = 0; i < before.size(); ++i) {
            if (i == 0 && tables.pNumberSignWords.contains(before[i])) continue;
            const auto read = pieces(before[i]);
            if (!read || before[i] == completion) return;
            for (const std::string& piece : *read) {
                if (const auto* inner = magnitude(piece); inner && !numberWord(piece) && inner->Factor > m->Factor) return;
            }
        }
        const interpreter::SpokenNumber shorter = interpreter::wordsToFloat(tables, completion, before);
        if (shorter.error || static_cast<std::size_t>(shorter.wordsUsed) != before.size()) return;
        if (!closeTo(number.value, shorter.value * m->Factor, 1e-12)) {
            fail(said, words[last] + " after " + shorter.text + " gave " + number.text);
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Result<settings::NumericData> numbers = settings::decodeYaml<settings::NumericData>(readDataFile("config/numbers.yaml"));
    if (!numbers) {
        std::fprintf(stderr, "spoken_numbers_fuzzer: shipped numbers.yaml: %s\n", numbers.error().message().c_str());
        std::exit(2);
    }
    shippedNumbers = std::move(*numbers);
    const Result<settings::SettingsData> shipped =
        settings::decodeYaml<settings::SettingsData>(readDataFile("config/settings.yaml"));
    if (!shipped) {
        std::fprintf(stderr, "spoken_numbers_fuzzer: shipped settings.yaml: %s\n", shipped.error().message().c_str());
        std::exit(2);
    }
    shippedCompletion = shipped->ArgumentCompletion;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Sections sections = splitSections(std::string_view(reinterpret_cast<const char*>(data), size));
    settings::NumericData numbers;
    std::string completion = shippedCompletion;
    for (std::string_view line : sections.definitions) addDefinition(splitFields(line), numbers, completion);
    if (sections.definitions.empty()) numbers = shippedNumbers;

    std::vector<std::string> words;
    for (std::string_view line : sections.rest) {
        for (std::string& word : splitFields(line)) words.push_back(std::move(word));
    }

    const interpreter::NumberTables tables = interpreter::processNumberSettings(numbers);
    const interpreter::SpokenNumber number = interpreter::wordsToFloat(tables, completion, words);
    if (number.wordsUsed < 0 || static_cast<std::size_t>(number.wordsUsed) > words.size()) {
        std::fprintf(stderr, "wordsToFloat used %lld of %zu words\n", static_cast<long long>(number.wordsUsed),
                     words.size());
        std::abort();
    }
    std::string said;
    for (const std::string& word : words) said += (said.empty() ? "" : " ") + word;
    const Judge judge{tables, completion, said};
    if (judgeable(numbers)) judge.digitsSpellTheirNumber(words, number);
    if (number.error) return 0;
    if (number.wordsUsed == 0) {
        std::fprintf(stderr, "wordsToFloat read a number from no words\n");
        std::abort();
    }
    if (number.text.find('-', 1) != std::string::npos) {
        std::fprintf(stderr, "wordsToFloat gave the text \"%s\": a sign belongs in front\n", number.text.c_str());
        std::abort();
    }
    (void)interpreter::truncateToInteger(number.value);
    if (!judgeable(numbers)) return 0;
    judge.textReadsAsTheValue(number);
    judge.lastMagnitudeMultiplies(words, number);
    return 0;
}
