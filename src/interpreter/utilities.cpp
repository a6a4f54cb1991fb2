#include "interpreter/utilities.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

#include "log/log.h"

namespace voxmere::interpreter {

NumberTables processNumberSettings(const settings::NumericData& numbers) {
    NumberTables tables;
    for (const auto& sign : numbers.SignWords) tables.pNumberSignWords[sign.Word] = sign.Value;
    tables.pNumberReplacements = numbers.Replacements;
    for (const auto& word : numbers.NumberWords) {
        tables.pNumberWords[word.Word] = word;
        for (const auto& alternate : word.Alternates) tables.pNumberWords[alternate] = word;
    }
    for (const auto& magnitude : numbers.Magnitudes) tables.pNumberMagnitudes[magnitude.Word] = magnitude;
    return tables;
}

namespace {

std::vector<std::string> fields(std::string_view text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        const std::size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i > start) out.emplace_back(text.substr(start, i - start));
    }
    return out;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    if (from.empty()) return text;
    std::size_t position = 0;
    while ((position = text.find(from, position)) != std::string::npos) {
        text.replace(position, from.size(), to);
        position += to.size();
    }
    return text;
}

// A whole token in floating-point syntax (digits, decimal point, exponent, hexadecimal form,
// infinity, not-a-number) is read digit by digit. Read without the process locale, which may
// use a decimal comma.
bool isFloatToken(std::string_view token) {
    if (!token.empty() && (token.front() == '+' || token.front() == '-')) token.remove_prefix(1);
    auto format = std::chars_format::general;
    if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
        token.remove_prefix(2);
        format = std::chars_format::hex;
    }
    if (token.empty() || token.front() == '+' || token.front() == '-') return false;
    double value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value, format);
    // Only the syntax counts: a number too large for a double is still written as a number.
    return end == token.data() + token.size() && (error == std::errc() || error == std::errc::result_out_of_range);
}

// The most digits after the point whose power of ten is still a finite double.
constexpr std::int64_t longestFraction = std::numeric_limits<double>::max_exponent10;

}  // namespace

SpokenNumber wordsToFloat(const NumberTables& tables, std::string_view completion,
                          const std::vector<std::string>& words) {
    if (words.empty()) return {.error = Error("empty list of words")};
    double sign = 0;
    std::int64_t wordsProcessed = 0;
    std::size_t first = 0;
    if (auto found = tables.pNumberSignWords.find(words.front()); found != tables.pNumberSignWords.end()) {
        if (words.size() == 1) return {.error = Error("received only a sign word")};
        sign = found->second;
        first = 1;
        wordsProcessed = 1;
    }

    double result = 0;
    double part = 0;
    const settings::NumberWord* previous = nullptr;
    bool fractional = false;
    std::int64_t leadingZeros = 0;
    std::int64_t fractionalLeadingZeros = 0;

    bool ended = false;
    for (std::size_t w = first; w < words.size() && !ended; ++w) {
        const std::string& word = words[w];
        std::vector<std::string> tokens{word};
        for (const auto& replacement : tables.pNumberReplacements) {
            if (replacement.MatchWholeWord) {
                if (word == replacement.Input) {
                    tokens = fields(replacement.Output);
                    break;
                }
            } else if (!replacement.Input.empty() && word.find(replacement.Input) != std::string::npos) {
                tokens = fields(replaceAll(word, replacement.Input, replacement.Output));
                break;
            }
        }
        std::vector<std::string> pieces;
        for (const auto& token : tokens) {
            if (isFloatToken(token)) {
                for (char c : token) pieces.emplace_back(1, c);
            } else {
                pieces.push_back(token);
            }
        }
        for (const auto& piece : pieces) {
            if (auto number = tables.pNumberWords.find(piece); number != tables.pNumberWords.end()) {
                const settings::NumberWord& current = number->second;
                if (previous) {
                    if (previous->MayBeDigitOneOfTwo && current.MayBeDigitTwoOfTwo) {
                        // a tens word and a unit word add up
                    } else if (current.Value < 10) {
                        part *= 10;
                    } else {
                        part *= 100;
                    }
                }
                part += current.Value;
                if (part == 0) {
                    if (fractional) {
                        ++fractionalLeadingZeros;
                    } else {
                        ++leadingZeros;
                    }
                }
                previous = &current;
            } else if (auto magnitude = tables.pNumberMagnitudes.find(piece);
                       magnitude != tables.pNumberMagnitudes.end()) {
                if (magnitude->second.Factor == 1) fractional = true;
                previous = nullptr;
                if (magnitude->second.IsPartDelimiter) {
                    result += part * magnitude->second.Factor;
                    part = 0;
                } else {
                    part *= magnitude->second.Factor;
                }
            } else {
                if (piece == completion) ++wordsProcessed;
                ended = true;
                break;
            }
        }
        if (!ended) ++wordsProcessed;
    }
    if (wordsProcessed == 0) return {.error = Error("first word was not part of a number")};

    const Error notFinite("received a number that is not finite");
    if (!std::isfinite(result) || !std::isfinite(part)) return {.error = notFinite};
    std::int64_t fractionalDigits = 0;
    if (fractional) {
        if (result == 0 && leadingZeros > 0) --leadingZeros;
        fractionalDigits = fractionalLeadingZeros;
        // A positive part moves behind the point by the zeros before it and its own digits (a
        // part below one, from a number word worth a fraction, has none of its own).
        const bool shift = part > 0;
        if (shift) fractionalDigits += std::max<std::int64_t>(0, static_cast<std::int64_t>(std::log10(part) + 1));
        if (fractionalDigits > longestFraction) return {.error = Error("received too many digits after the point")};
        if (shift) part /= std::pow(10.0, static_cast<double>(fractionalDigits));
    }
    part += result;
    if (sign != 0) part *= sign;
    if (!std::isfinite(part)) return {.error = notFinite};

    std::string digits;
    if (fractional) {
        digits = fmt::format("{:.{}f}", part, fractionalDigits);
    } else if (part != 0) {
        digits = fmt::format("{}", truncateToInteger(part));
    }
    // The sign goes before the leading zeros.
    std::string text;
    if (!digits.empty() && digits.front() == '-') {
        text = "-";
        digits.erase(0, 1);
    }
    text.append(static_cast<std::size_t>(leadingZeros), '0');
    text += digits;
    return {.value = part, .text = std::move(text), .wordsUsed = wordsProcessed};
}

std::int64_t boundInteger(std::int64_t value, std::int64_t lower, std::int64_t upper, std::string_view functionName) {
    if (value < lower) {
        log::Info("Interpreter: WARNING: {} function received number out of bounds: {}", functionName, value);
        return lower;
    }
    if (value > upper) {
        log::Info("Interpreter: WARNING: {} function received number out of bounds: {}", functionName, value);
        return upper;
    }
    return value;
}

std::int64_t minInteger(std::int64_t a, std::int64_t b) { return a < b ? a : b; }

}  // namespace voxmere::interpreter

namespace voxmere::interpreter {

std::int64_t truncateToInteger(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 9223372036854775807.0) return INT64_MAX;
    if (value <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<std::int64_t>(value);
}

}  // namespace voxmere::interpreter
