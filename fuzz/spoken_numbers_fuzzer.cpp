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
// argument completion word. Besides not crashing, a number's text carries its sign in front.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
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
    return 0;
}
