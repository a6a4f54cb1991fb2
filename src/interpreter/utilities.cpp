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

// Every whole number below this one is a double; from it on, spoken digits could be lost.
constexpr double exactLimit = 9007199254740992.0;  // 2^53

// The decimal digits of a value's integer part: none for a value below one.
std::int64_t integerDigits(double value) {
    std::int64_t digits = 0;
    for (double power = 1; power <= value && digits <= longestFraction; power *= 10) ++digits;
    return digits;
}

// The decimal places a factor moves a fraction by: its trailing zeros (a thousand moves three).
std::int64_t decimalZeros(double factor) {
    std::int64_t zeros = 0;
    while (factor >= 10 && std::fmod(factor, 10) == 0 && zeros < longestFraction) {
        factor /= 10;
        ++zeros;
    }
    return zeros;
}

// The digits read after the point as a fraction, and how many places it has: the zeros said
// first and the digits of the part (a part below one, from a number word worth a fraction, has
// none of its own and stays as it is).
struct Fraction {
    double value = 0;
    std::int64_t places = 0;
};
Fraction readFraction(double part, std::int64_t leadingZeros) {
    Fraction fraction{part, leadingZeros};
    if (part > 0) fraction.places += integerDigits(part);
    if (fraction.places <= longestFraction && part > 0) {
        fraction.value = part / std::pow(10.0, static_cast<double>(fraction.places));
    }
    return fraction;
}

// The magnitudes read so far, each with the value it multiplied. A larger magnitude multiplies
// every smaller or equal one said before it, so "one thousand two hundred million" is 1.2e9 and
// "nine million million" 9e12; the factors left in the list only ever decrease.
class Magnitudes {
public:
    // The part and every group whose factor is at most this one, multiplied by it.
    void multiply(double part, double factor) {
        while (!groups_.empty() && groups_.back().factor <= factor) {
            part += groups_.back().value;
            groups_.pop_back();
        }
        groups_.push_back({factor, part * factor});
    }
    double sum() const {
        double total = 0;
        for (const Group& group : groups_) total += group.value;
        return total;
    }

private:
    struct Group {
        double factor;
        double value;
    };
    std::vector<Group> groups_;
};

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

    Magnitudes magnitudes;
    double part = 0;
    const settings::NumberWord* previous = nullptr;
    // A decimal point was read; the digits after it are being read (until a magnitude scales
    // them into the whole number).
    bool pointRead = false;
    bool fractional = false;
    // The part before the point.
    double wholePart = 0;
    std::int64_t leadingZeros = 0;
    std::int64_t fractionalLeadingZeros = 0;
    // Decimal places of the text form once a magnitude has scaled the fraction.
    std::int64_t scaledPlaces = 0;
    // A fraction scaled with decimals left over ("one point two three four five thousand"): nothing
    // more can join it.
    bool complete = false;
    const SpokenNumber tooManyPlaces{.error = Error("received too many digits after the point"), .numberRefused = true};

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
            const auto number = complete ? tables.pNumberWords.end() : tables.pNumberWords.find(piece);
            auto magnitude = complete ? tables.pNumberMagnitudes.end() : tables.pNumberMagnitudes.find(piece);
            // A second decimal point is no part of the number.
            if (magnitude != tables.pNumberMagnitudes.end() && magnitude->second.Factor == 1 && pointRead) {
                magnitude = tables.pNumberMagnitudes.end();
            }
            if (number != tables.pNumberWords.end()) {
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
            } else if (magnitude != tables.pNumberMagnitudes.end()) {
                const settings::Magnitude& m = magnitude->second;
                previous = nullptr;
                if (m.Factor == 1) {
                    pointRead = true;
                    fractional = true;
                    wholePart = part;
                    part = 0;
                    continue;
                }
                if (fractional) {
                    // A magnitude after the digits behind the point scales the whole number:
                    // "one point five million" is 1500000.
                    const Fraction fraction = readFraction(part, fractionalLeadingZeros);
                    if (fraction.places > longestFraction) return tooManyPlaces;
                    part = wholePart + fraction.value;
                    fractional = false;
                    scaledPlaces = std::max<std::int64_t>(0, fraction.places - decimalZeros(m.Factor));
                    complete = scaledPlaces > 0;
                }
                if (m.IsPartDelimiter) {
                    magnitudes.multiply(part, m.Factor);
                    part = 0;
                } else {
                    part *= m.Factor;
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

    const SpokenNumber notFinite{.error = Error("received a number that is not finite"), .numberRefused = true};
    const double whole = magnitudes.sum() + (fractional ? wholePart : part);
    if (!std::isfinite(whole) || !std::isfinite(part)) return notFinite;
    double value = whole;
    std::int64_t places = scaledPlaces;
    if (fractional) {
        const Fraction fraction = readFraction(part, fractionalLeadingZeros);
        if (fraction.places > longestFraction) return tooManyPlaces;
        // The text form brings its own zero before the point.
        if (whole == 0 && leadingZeros > 0) --leadingZeros;
        value += fraction.value;
        places = fraction.places;
    }
    if (sign != 0) value *= sign;
    if (!std::isfinite(value)) return notFinite;
    // The spoken digits, all of them, or none: a double keeps about sixteen.
    if (std::abs(value) * std::pow(10.0, static_cast<double>(places)) >= exactLimit) {
        return {.error = Error("received a number with more digits than can be kept exactly"), .numberRefused = true};
    }

    std::string digits;
    if (pointRead) {
        digits = fmt::format("{:.{}f}", value, places);
    } else if (value != 0) {
        digits = fmt::format("{}", truncateToInteger(value));
    }
    // The sign goes before the leading zeros.
    std::string text;
    if (!digits.empty() && digits.front() == '-') {
        text = "-";
        digits.erase(0, 1);
    }
    text.append(static_cast<std::size_t>(leadingZeros), '0');
    text += digits;
    return {.value = value, .text = std::move(text), .wordsUsed = wordsProcessed};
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
