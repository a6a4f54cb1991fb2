/*
 * Turns YAML text into settings records in two stages: yaml-cpp parses the text to a node tree,
 * then a Decoder walks that tree and fills a default-built record field by field. The decode
 * overloads recurse from records through lists to scalars, and the functions at the top tell a
 * plain scalar's type from its spelling. The Decoder carries the first error and running totals of
 * nodes and text through the walk. Once an error is set, no further node is decoded and the partly
 * filled record is dropped.
 */
#include "settings/yaml_decode.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include <yaml-cpp/yaml.h>

#include "settings/files.h"

namespace voxmere::settings {
namespace {

// What the !! shorthand stands for: yaml-cpp reports !!int as this prefix followed by int.
constexpr std::string_view coreTagPrefix = "tag:yaml.org,2002:";

bool isOneOf(std::string_view text, std::initializer_list<std::string_view> choices) {
    for (std::string_view choice : choices) {
        if (text == choice) return true;
    }
    return false;
}

// Judges the spelling only, not the range or whether the digits suit the base: 0b12 passes here
// and is turned down later by parseInteger.
bool looksLikeInteger(std::string_view text) {
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
    // A bare 0x is too short for this branch and fails the decimal test below on its x, so it
    // stays a string.
    if (text.size() > 2 && text[0] == '0' && isOneOf(text.substr(0, 2), {"0x", "0o", "0b"})) {
        text.remove_prefix(2);
        return text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
    }
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Sign, digits, point and exponent must use up the whole text: 1e3 passes, while 1e lacks its
// exponent digits and 1.2.3 stops at the second point.
bool looksLikeFloat(std::string_view text) {
    if (isOneOf(text, {".inf", ".Inf", ".INF", "+.inf", "+.Inf", "+.INF", "-.inf", "-.Inf", "-.INF", ".nan",
                       ".NaN", ".NAN"})) {
        return true;
    }
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // Digits on both sides of the point are counted together, so 5. and .5 are numbers but a lone
    // point is not.
    std::size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponentDigits = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    return i == text.size();
}

// The YAML type a scalar stands for: "null", "bool", "int", "float" or "str".
std::string scalarKind(const YAML::Node& node) {
    // The tag outranks the spelling. yaml-cpp marks quoted scalars with a lone exclamation mark,
    // so 12 in quotes is a string while plain 12 goes on to the tests below.
    const std::string& tag = node.Tag();
    if (tag == "!") return "str";  // quoted
    if (tag.starts_with(coreTagPrefix)) return tag.substr(coreTagPrefix.size());
    const std::string& text = node.Scalar();
    if (isOneOf(text, {"", "~", "null", "Null", "NULL"})) return "null";
    if (isOneOf(text, {"true", "True", "TRUE", "false", "False", "FALSE"})) return "bool";
    // Integers are tested first, since looksLikeFloat accepts plain digits such as 12 too.
    if (looksLikeInteger(text)) return "int";
    if (looksLikeFloat(text)) return "float";
    return "str";
}

// Takes off the sign and base prefix itself, because from_chars accepts neither a plus nor a
// prefix: -0x1F is parsed as -1F in base 16 and gives -31. A leading zero alone does not mean
// octal, so 010 is ten. The result is empty for a digit outside the base or a value beyond 64
// bits.
std::optional<std::int64_t> parseInteger(std::string text) {
    int base = 10;
    bool negative = false;
    std::string_view digits = text;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    if (digits.size() > 2 && digits[0] == '0') {
        if (digits[1] == 'x') base = 16;
        if (digits[1] == 'o') base = 8;
        if (digits[1] == 'b') base = 2;
        if (base != 10) digits.remove_prefix(2);
    }
    // Appended rather than concatenated: GCC 12 at -O3 warns falsely (-Wrestrict) on "-" + string.
    std::string normalized;
    // The minus is parsed with the digits rather than applied afterwards, because the lowest
    // 64-bit value has no positive counterpart and would otherwise be out of range.
    if (negative) normalized += '-';
    normalized.append(digits);
    std::int64_t value = 0;
    const char* end = normalized.data() + normalized.size();
    const auto [pointer, status] = std::from_chars(normalized.data(), end, value, base);
    // from_chars reports success even when it stops early, so the end must be checked as well:
    // 0b12 stops after the 1.
    if (status != std::errc() || pointer != end) return std::nullopt;
    return value;
}

// A number as YAML writes it (hexadecimal after "0x"), read the same whatever the process locale
// says: the desktop's locale may have a decimal comma, which would cut "0.5" to 0.
double parseDecimal(std::string_view text) {
    // The sign comes off first so that the prefix test sees 0x at the start, and because
    // from_chars accepts no plus. It is put back on the result.
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
    std::chars_format format = std::chars_format::general;
    // The hex format expects bare digits; with the prefix left on, from_chars would read the 0 and
    // stop at the x.
    if (text.starts_with("0x")) {
        text.remove_prefix(2);
        format = std::chars_format::hex;
    }
    double value = 0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value, format);
    if (status == std::errc::result_out_of_range) {
        // Beyond double's range: infinite when the text names a large number, else zero.
        const std::size_t exponent = text.find_first_of("eE");
        // 1e-400 has a minus after its exponent letter and becomes 0, while 1e400 becomes
        // infinite. Without an exponent the whole part decides: nothing but zeros before the point
        // means the number was too small.
        const bool tiny = exponent != std::string_view::npos
                              ? text.substr(exponent + 1).starts_with('-')
                              : text.substr(0, text.find('.')).find_first_not_of('0') == std::string_view::npos;
        value = tiny ? 0.0 : HUGE_VAL;
    } else if (status != std::errc() || end == text.data()) {
        value = 0;
    }
    return negative ? -value : value;
}

// Among the spellings looksLikeFloat accepts, only the infinities and the not-a-number forms
// contain an n, so searching for letters is enough to keep them away from parseDecimal.
double parseFloat(const std::string& text) {
    if (text.find("inf") != std::string::npos || text.find("Inf") != std::string::npos ||
        text.find("INF") != std::string::npos) {
        return text[0] == '-' ? -HUGE_VAL : HUGE_VAL;
    }
    if (text.find_first_of("nN") != std::string::npos) return std::nan("");
    return parseDecimal(text);
}

// A document is refused once decoding it would take more than these, every use of an alias
// counted again. The shipped mode files have a few hundred nodes each and one of two thousand
// commands some forty thousand, while a few kilobytes of nested aliases can stand for millions.
// The text limit is what a file without aliases could hold at most.
constexpr std::size_t maxDocumentNodes = 100'000;
constexpr std::size_t maxDocumentTextBytes = maxConfigurationFileBytes;

// The decode overloads return nothing and report failure through error, so code that loops over
// elements must test it after each one. A null node is not a failure.
class Decoder {
public:
    // Holds the first failure: once it is set, withinLimits refuses every further node, so no
    // later message can replace it.
    MaybeError error;

    // Takes a scalar of whatever kind as it is written, so an unquoted 007 or true arrives
    // unchanged. A plain null leaves the string as it was, while a quoted one is ordinary text.
    void decode(const YAML::Node& node, std::string& out) {
        if (!scalar(node, "string")) return;
        out = node.Scalar();
    }

    void decode(const YAML::Node& node, bool& out) {
        if (!scalar(node, "bool")) return;
        const std::string kind = scalarKind(node);
        const std::string& text = node.Scalar();
        // Strings are let through because the older words, and a quoted true, have the kind str. A
        // plain 1 is an int and ends in the type error.
        if (kind == "bool" || kind == "str") {
            // The older YAML words for truth are read where a boolean is expected.
            if (isOneOf(text, {"true", "True", "TRUE", "y", "Y", "yes", "Yes", "YES", "on", "On", "ON"})) {
                out = true;
                return;
            }
            if (isOneOf(text, {"false", "False", "FALSE", "n", "N", "no", "No", "NO", "off", "Off", "OFF"})) {
                out = false;
                return;
            }
        }
        typeError(node, kind, "bool");
    }

    void decode(const YAML::Node& node, std::int64_t& out) {
        if (!scalar(node, "int")) return;
        const std::string kind = scalarKind(node);
        if (kind == "int") {
            // A scalar with an integer's spelling can still fail here: 9223372036854775808 is one
            // beyond the 64-bit range and falls through to the type error.
            if (const std::optional<std::int64_t> value = parseInteger(node.Scalar())) {
                out = *value;
                return;
            }
        }
        typeError(node, kind, "int");
    }

    void decode(const YAML::Node& node, double& out) {
        if (!scalar(node, "float64")) return;
        const std::string kind = scalarKind(node);
        if (kind == "int") {
            // Trying parseInteger first gives octal and binary their value, which parseDecimal
            // does not know: 0o17 becomes 15.
            if (const std::optional<std::int64_t> value = parseInteger(node.Scalar())) {
                out = static_cast<double>(*value);
                return;
            }
            // Too large for 64 bits.
            out = parseDecimal(node.Scalar());
            return;
        }
        if (kind == "float") {
            out = parseFloat(node.Scalar());
            return;
        }
        typeError(node, kind, "float64");
    }

    // Builds each element by recursing into the overload for its type. Null or a node of the wrong
    // shape returns before the list is cleared, so out keeps what it held.
    template <class T>
    void decode(const YAML::Node& node, std::vector<T>& out) {
        if (!withinLimits(node) || isNull(node)) return;
        if (!node.IsSequence()) {
            typeError(node, kindOf(node), "[]" + typeName(static_cast<T*>(nullptr)));
            return;
        }
        out.clear();
        for (const YAML::Node& item : node) {
            T value{};
            decode(item, value);
            if (error) return;
            // A null item leaves value as it was built, so it is added as an empty element instead
            // of being skipped.
            out.push_back(std::move(value));
        }
    }

    // The modes are filled as plain values first, because a shared const Mode cannot be changed
    // once made, and are then moved into shared objects. The inner call resolves to the template
    // above, whose element type is Mode. Unlike there, a null list empties out.
    void decode(const YAML::Node& node, std::vector<ModePtr>& out) {
        std::vector<Mode> modes;
        decode(node, modes);
        out.clear();
        for (Mode& mode : modes) out.push_back(std::make_shared<const Mode>(std::move(mode)));
    }

    // This and the other record overloads pass record a callback that matches a key to a field.
    // The value of an unknown key is never decoded, so only the key counts towards the limits.
    // Capturing out by reference works because the callback runs before record returns.
    void decode(const YAML::Node& node, Function& out) {
        record(node, "settings.Function", [&](const std::string& key, const YAML::Node& value) {
            if (key == "name") decode(value, out.Name);
            else if (key == "fixedArguments") decode(value, out.FixedArguments);
            else if (key == "utteranceArguments") decode(value, out.UtteranceArguments);
        });
    }

    void decode(const YAML::Node& node, RecognitionBias& out) {
        record(node, "settings.RecognitionBias", [&](const std::string& key, const YAML::Node& value) {
            if (key == "expression") decode(value, out.Expression);
            else if (key == "factor") decode(value, out.Factor);
        });
    }

    void decode(const YAML::Node& node, Command& out) {
        record(node, "settings.Command", [&](const std::string& key, const YAML::Node& value) {
            if (key == "name") decode(value, out.Name);
            else if (key == "description") decode(value, out.Description);
            else if (key == "biasFactor") decode(value, out.BiasFactor);
            else if (key == "pseudoCommand") decode(value, out.PseudoCommand);
            else if (key == "alternates") decode(value, out.Alternates);
            else if (key == "functions") decode(value, out.Functions);
            else if (key == "spaceLeft") decode(value, out.SpaceLeft);
            else if (key == "spaceRight") decode(value, out.SpaceRight);
            else if (key == "words") decode(value, out.Words);
        });
    }

    // Reached both for the elements of a list of modes and as the root when decodeYaml is asked
    // for a single Mode.
    void decode(const YAML::Node& node, Mode& out) {
        record(node, "settings.Mode", [&](const std::string& key, const YAML::Node& value) {
            if (key == "name") decode(value, out.Name);
            else if (key == "alternates") decode(value, out.Alternates);
            else if (key == "description") decode(value, out.Description);
            else if (key == "biases") decode(value, out.Biases);
            else if (key == "initiallyActive") decode(value, out.InitiallyActive);
            else if (key == "exclusive") decode(value, out.Exclusive);
            else if (key == "commands") decode(value, out.Commands);
            else if (key == "application") decode(value, out.Application);
        });
    }

    void decode(const YAML::Node& node, SignWord& out) {
        record(node, "settings.SignWord", [&](const std::string& key, const YAML::Node& value) {
            if (key == "word") decode(value, out.Word);
            else if (key == "value") decode(value, out.Value);
        });
    }

    void decode(const YAML::Node& node, Replacement& out) {
        record(node, "settings.Replacement", [&](const std::string& key, const YAML::Node& value) {
            if (key == "input") decode(value, out.Input);
            else if (key == "output") decode(value, out.Output);
            else if (key == "matchWholeWord") decode(value, out.MatchWholeWord);
        });
    }

    void decode(const YAML::Node& node, NumberWord& out) {
        record(node, "settings.NumberWord", [&](const std::string& key, const YAML::Node& value) {
            if (key == "word") decode(value, out.Word);
            else if (key == "alternates") decode(value, out.Alternates);
            else if (key == "value") decode(value, out.Value);
            else if (key == "mayBeDigitOneOfTwo") decode(value, out.MayBeDigitOneOfTwo);
            else if (key == "mayBeDigitTwoOfTwo") decode(value, out.MayBeDigitTwoOfTwo);
        });
    }

    void decode(const YAML::Node& node, Magnitude& out) {
        record(node, "settings.Magnitude", [&](const std::string& key, const YAML::Node& value) {
            if (key == "word") decode(value, out.Word);
            else if (key == "factor") decode(value, out.Factor);
            else if (key == "isPartDelimiter") decode(value, out.IsPartDelimiter);
        });
    }

    void decode(const YAML::Node& node, NumericData& out) {
        record(node, "settings.NumericData", [&](const std::string& key, const YAML::Node& value) {
            if (key == "signWords") decode(value, out.SignWords);
            else if (key == "replacements") decode(value, out.Replacements);
            else if (key == "numberWords") decode(value, out.NumberWords);
            else if (key == "magnitudes") decode(value, out.Magnitudes);
        });
    }

    void decode(const YAML::Node& node, GoogleV1Recognizer& out) {
        record(node, "settings.GoogleV1Recognizer", [&](const std::string& key, const YAML::Node& value) {
            if (key == "model") decode(value, out.Model);
            else if (key == "endpoint") decode(value, out.Endpoint);
        });
    }

    void decode(const YAML::Node& node, GoogleV2Recognizer& out) {
        record(node, "settings.GoogleV2Recognizer", [&](const std::string& key, const YAML::Node& value) {
            if (key == "endpoint") decode(value, out.Endpoint);
            else if (key == "project") decode(value, out.Project);
        });
    }

    void decode(const YAML::Node& node, VoskRecognizer& out) {
        record(node, "settings.VoskRecognizer", [&](const std::string& key, const YAML::Node& value) {
            if (key == "model") decode(value, out.Model);
        });
    }

    void decode(const YAML::Node& node, WhisperCppRecognizer& out) {
        record(node, "settings.WhisperCppRecognizer", [&](const std::string& key, const YAML::Node& value) {
            if (key == "model") decode(value, out.Model);
            else if (key == "allowPunctuation") decode(value, out.AllowPunctuation);
        });
    }

    void decode(const YAML::Node& node, PocketsphinxRecognizer& out) {
        record(node, "settings.PocketsphinxRecognizer", [&](const std::string& key, const YAML::Node& value) {
            if (key == "model") decode(value, out.Model);
            else if (key == "dictionary") decode(value, out.Dictionary);
            else if (key == "languageModel") decode(value, out.LanguageModel);
            else if (key == "extraDictionary") decode(value, out.ExtraDictionary);
        });
    }

    void decode(const YAML::Node& node, DeepgramRecognizer& out) {
        record(node, "settings.DeepgramRecognizer", [&](const std::string& key, const YAML::Node& value) {
            if (key == "secretKey") decode(value, out.SecretKey);
            else if (key == "model") decode(value, out.Model);
            else if (key == "alternatives") decode(value, out.Alternatives);
            else if (key == "minConfidence") decode(value, out.MinConfidence);
            else if (key == "url") decode(value, out.Url);
        });
    }

    // The configuration of each recognizer is decoded whichever one the recognizer key names, so a
    // value of the wrong type in an unselected one still fails the whole text.
    void decode(const YAML::Node& node, SettingsData& out) {
        record(node, "settings.SettingsData", [&](const std::string& key, const YAML::Node& value) {
            if (key == "microphoneThreshold") decode(value, out.MicrophoneThreshold);
            else if (key == "utteranceGapMilliseconds") decode(value, out.UtteranceGapMilliseconds);
            else if (key == "endUtteranceOnCommand") decode(value, out.EndUtteranceOnCommand);
            else if (key == "userInterfaceHeight") decode(value, out.UserInterfaceHeight);
            else if (key == "labelFontHeight") decode(value, out.LabelFontHeight);
            else if (key == "recognizer") decode(value, out.Recognizer);
            else if (key == "googleV1RecognizerConfig") decode(value, out.GoogleV1RecognizerConfig);
            else if (key == "googleV2RecognizerConfig") decode(value, out.GoogleV2RecognizerConfig);
            else if (key == "voskRecognizerConfig") decode(value, out.VoskRecognizerConfig);
            else if (key == "whisperCppRecognizerConfig") decode(value, out.WhisperCppRecognizerConfig);
            else if (key == "pocketsphinxRecognizerConfig") decode(value, out.PocketsphinxRecognizerConfig);
            else if (key == "deepgramRecognizerConfig") decode(value, out.DeepgramRecognizerConfig);
            else if (key == "numericInterpretation") decode(value, out.NumericInterpretation);
            else if (key == "argumentCompletion") decode(value, out.ArgumentCompletion);
            else if (key == "autoUtteranceSpacing") decode(value, out.AutoUtteranceSpacing);
            else if (key == "startAtLogin") decode(value, out.StartAtLogin);
            else if (key == "caseChangeUpper") decode(value, out.CaseChangeUpper);
            else if (key == "caseChangeLower") decode(value, out.CaseChangeLower);
            else if (key == "titleSkip") decode(value, out.TitleSkip);
            else if (key == "modes") decode(value, out.Modes);
        });
    }

private:
    // The pointer only selects the overload and is never read, which is why the list template can
    // pass a null one. A new element type for that template needs its own overload here, or the
    // template will not compile.
    static std::string typeName(std::string*) { return "string"; }
    static std::string typeName(Function*) { return "settings.Function"; }
    static std::string typeName(RecognitionBias*) { return "settings.RecognitionBias"; }
    static std::string typeName(Command*) { return "settings.Command"; }
    static std::string typeName(Mode*) { return "settings.Mode"; }
    static std::string typeName(SignWord*) { return "settings.SignWord"; }
    static std::string typeName(Replacement*) { return "settings.Replacement"; }
    static std::string typeName(NumberWord*) { return "settings.NumberWord"; }
    static std::string typeName(Magnitude*) { return "settings.Magnitude"; }

    // Covers nodes that yaml-cpp itself holds as null as well as scalars that are spelled or
    // tagged as null.
    static bool isNull(const YAML::Node& node) {
        return node.IsNull() || (node.IsScalar() && scalarKind(node) == "null");
    }

    // The shape is tested first, since a list or map has no scalar text and scalarKind would take
    // the empty text for null.
    static std::string kindOf(const YAML::Node& node) {
        if (node.IsSequence()) return "seq";
        if (node.IsMap()) return "map";
        return scalarKind(node);
    }

    // Counts one more node, with its text, against the limits of one document.
    bool withinLimits(const YAML::Node& node) {
        if (error) return false;
        ++nodes_;
        // Text has its own total because a long anchored string adds one node per use, yet its
        // text may be copied into the record each time.
        if (node.IsScalar()) textBytes_ += node.Scalar().size();
        if (nodes_ > maxDocumentNodes) {
            error = makeError("yaml: document expands to more than {} nodes (each use of an alias counts)",
                              maxDocumentNodes);
        } else if (textBytes_ > maxDocumentTextBytes) {
            error = makeError("yaml: document expands to more than {} MiB of text (each use of an alias counts)",
                              maxDocumentTextBytes / (1024 * 1024));
        }
        return !error;
    }

    // True when the node is a non-null scalar to decode; records an error for collections.
    bool scalar(const YAML::Node& node, std::string_view target) {
        // The node is counted in here, so a scalar overload must call this once, before it reads
        // the node.
        if (!withinLimits(node) || isNull(node)) return false;
        if (!node.IsScalar()) {
            typeError(node, kindOf(node), std::string(target));
            return false;
        }
        return true;
    }

    // Hands each scalar key and its value to onKey; keys that are lists or maps are passed over.
    // Keys are counted here and values by the decode call that the callback makes, so a map of
    // three known scalar fields counts as seven nodes: itself, three keys and three values.
    void record(const YAML::Node& node, std::string_view target,
                const std::function<void(const std::string&, const YAML::Node&)>& onKey) {
        if (!withinLimits(node) || isNull(node)) return;
        if (!node.IsMap()) {
            typeError(node, kindOf(node), std::string(target));
            return;
        }
        for (const auto& entry : node) {
            if (!withinLimits(entry.first)) return;
            if (!entry.first.IsScalar()) continue;
            onKey(entry.first.Scalar(), entry.second);
            // The callback returns nothing, so error is the only sign that a value failed.
            if (error) return;
        }
    }

    void typeError(const YAML::Node& node, const std::string& kind, const std::string& target) {
        std::string value;
        if (node.IsScalar()) {
            const std::string& text = node.Scalar();
            // A text of more than ten characters is cut to seven and three dots: abcdefghijk is
            // shown as abcdefg... in the message. The leading space belongs to the value, so lists
            // and maps, which show none, leave no double gap.
            value = text.size() > 10 ? " `" + text.substr(0, 7) + "...`" : " `" + text + "`";
        }
        // yaml-cpp counts lines from zero, the messages from one.
        error = makeError("yaml: line {}: cannot unmarshal !!{}{} into {}", node.Mark().line + 1, kind, value,
                          target);
    }

    // Nothing resets these totals, so each text needs a Decoder of its own.
    std::size_t nodes_ = 0;
    std::size_t textBytes_ = 0;
};

}  // namespace

// Returns a whole record or an error, never a partly filled record; yaml-cpp's exceptions are
// turned into error values here. Empty text loads as a null node, which is valid and gives the
// record as it was built.
template <class Record>
Result<Record> decodeYaml(std::string_view text) {
    YAML::Node root;
    try {
        // Load reads the first document only; a second one after a separator line is not decoded.
        root = YAML::Load(std::string(text));
    } catch (const YAML::Exception& exception) {
        return makeError("yaml: line {}: {}", exception.mark.line + 1, exception.msg);
    }
    Record record;
    Decoder decoder;
    try {
        decoder.decode(root, record);
    } catch (const YAML::Exception& exception) {
        return makeError("yaml: line {}: {}", exception.mark.line + 1, exception.msg);
    }
    if (decoder.error) return *decoder.error;
    return record;
}

// The template's body is visible only in this file, so a further record type needs an
// instantiation here, or its callers will not link.
template Result<SettingsData> decodeYaml<SettingsData>(std::string_view text);
template Result<NumericData> decodeYaml<NumericData>(std::string_view text);
template Result<Mode> decodeYaml<Mode>(std::string_view text);

}  // namespace voxmere::settings
