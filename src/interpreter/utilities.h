#pragma once
// Spoken numbers and bounds.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "error/error.h"
#include "settings/settings_data.h"

namespace voxmere::interpreter {

// The number settings arranged for lookup; rebuilt at every load.
struct NumberTables {
    std::unordered_map<std::string, double> pNumberSignWords;
    std::vector<settings::Replacement> pNumberReplacements;
    std::unordered_map<std::string, settings::NumberWord> pNumberWords;
    std::unordered_map<std::string, settings::Magnitude> pNumberMagnitudes;
};

NumberTables processNumberSettings(const settings::NumericData& numbers);

struct SpokenNumber {
    double value = 0;
    std::string text;
    std::int64_t wordsUsed = 0;
    MaybeError error;
    // With an error: the words did form a number, but one that cannot be used (not finite, or
    // with more digits than a double keeps); otherwise they formed no number at all.
    bool numberRefused = false;
};

// Reads a number from the front of the words. completion is the argument completion word,
// consumed with the number when it follows it directly.
[[nodiscard]] SpokenNumber wordsToFloat(const NumberTables& tables, std::string_view completion,
                                        const std::vector<std::string>& words);

// Clamps the value, with a warning line naming the function when it was outside.
std::int64_t boundInteger(std::int64_t value, std::int64_t lower, std::int64_t upper, std::string_view functionName);
std::int64_t minInteger(std::int64_t a, std::int64_t b);
// Truncates toward zero, saturating at the ends of the 64-bit range (NaN gives 0).
std::int64_t truncateToInteger(double value);

}  // namespace voxmere::interpreter
