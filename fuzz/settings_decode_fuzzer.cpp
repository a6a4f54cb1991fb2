// Decodes the input as settings.yaml, as numbers.yaml and as a mode file with the loader's own
// decoders, then treats a decoded mode as the loader does (help page name, biases compiled).
// Where a comma-decimal locale is installed (scripts/fuzz makes one), every input is decoded
// once more under it and must give the same records: a desktop's locale must not change what a
// file says.

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <re2/re2.h>

#include "settings/biases.h"
#include "settings/help_pages.h"
#include "settings/yaml_decode.h"

namespace {

using namespace voxmere;
using namespace voxmere::settings;

// Numbers are written in fmt's locale-independent shortest form, so two descriptions are equal
// exactly when the records are.
void describe(std::string& out, const RecognitionBias& bias) {
    out += fmt::format("bias {:?} {}\n", bias.Expression, bias.Factor);
}

// Appends a mode line, then a line for each bias and command, with a command's functions straight
// after it, so the order of the records shows in the text too. Names go through {:?}, which quotes
// them and escapes line breaks, so a name holding a newline still stays on one line.
void describe(std::string& out, const Mode& mode) {
    out += fmt::format("mode {:?} {:?} {} {} {}\n", mode.Name, mode.Description, mode.InitiallyActive, mode.Exclusive,
                       fmt::join(mode.Alternates, "|"));
    for (const RecognitionBias& bias : mode.Biases) describe(out, bias);
    for (const Command& command : mode.Commands) {
        out += fmt::format("command {:?} {:?} {} {} {} {} {}\n", command.Name, command.Description, command.BiasFactor,
                           command.PseudoCommand, command.SpaceLeft, command.SpaceRight,
                           fmt::join(command.Alternates, "|"));
        for (const Function& function : command.Functions) {
            out += fmt::format("function {:?} {} {}\n", function.Name, function.UtteranceArguments,
                               fmt::join(function.FixedArguments, "|"));
        }
    }
}

void describe(std::string& out, const NumericData& numbers) {
    for (const SignWord& sign : numbers.SignWords) out += fmt::format("sign {:?} {}\n", sign.Word, sign.Value);
    for (const Replacement& replacement : numbers.Replacements) {
        out += fmt::format("replace {:?} {:?} {}\n", replacement.Input, replacement.Output, replacement.MatchWholeWord);
    }
    for (const NumberWord& word : numbers.NumberWords) {
        out += fmt::format("word {:?} {} {} {} {}\n", word.Word, word.Value, word.MayBeDigitOneOfTwo,
                           word.MayBeDigitTwoOfTwo, fmt::join(word.Alternates, "|"));
    }
    for (const Magnitude& magnitude : numbers.Magnitudes) {
        out += fmt::format("magnitude {:?} {} {}\n", magnitude.Word, magnitude.Factor, magnitude.IsPartDelimiter);
    }
}

void describe(std::string& out, const SettingsData& settings) {
    // Placeholders and arguments pair up by position, so a new setting needs both in the same
    // place. The number of modes closes the line, and the modes themselves follow after the
    // numeric data.
    out += fmt::format("settings {} {} {} {} {:?} {:?} {:?} {:?} {:?} {:?} {} {:?} {:?} {} {} {:?} {} {}\n",
                       settings.MicrophoneThreshold, settings.UtteranceGapMilliseconds, settings.UserInterfaceHeight,
                       settings.LabelFontHeight, settings.Recognizer, settings.GoogleV1RecognizerConfig.Model,
                       settings.VoskRecognizerConfig.Model, settings.WhisperCppRecognizerConfig.Model,
                       settings.DeepgramRecognizerConfig.SecretKey, settings.DeepgramRecognizerConfig.Model,
                       settings.WhisperCppRecognizerConfig.AllowPunctuation, settings.ArgumentCompletion,
                       settings.CaseChangeUpper, settings.DeepgramRecognizerConfig.Alternatives,
                       settings.DeepgramRecognizerConfig.MinConfidence, settings.CaseChangeLower,
                       fmt::join(settings.TitleSkip, "|"), settings.Modes.size());
    describe(out, settings.NumericInterpretation);
    for (const ModePtr& mode : settings.Modes) describe(out, *mode);
}

// The describe overloads have to stand above this template: the record types belong to
// voxmere::settings, so argument-dependent lookup would not find overloads declared later in this
// unnamed namespace.
template <class Record>
std::string decodeAndDescribe(std::string_view text) {
    const Result<Record> record = decodeYaml<Record>(text);
    // A refusal becomes text as well, so an input that one locale accepts and the other refuses,
    // or refuses with another message, also counts as a difference.
    if (!record) return fmt::format("error {:?}\n", record.error().message());
    std::string out;
    describe(out, *record);
    return out;
}

// What the loader does with a mode it has decoded, short of writing files.
void loadMode(std::string_view text) {
    Result<Mode> mode = decodeYaml<Mode>(text);
    if (!mode) return;
    // A mode whose name fails this test goes no further, so helpFileName and the bias patterns
    // only see modes that passed it.
    if (!canNameHelpPage(mode->Name)) return;
    (void)helpFileName(mode->Name);
    for (RecognitionBias& bias : mode->Biases) {
        Result<std::shared_ptr<const re2::RE2>> compiled = compileExpression(modeBiasPattern(bias.Expression));
        // The first expression that does not compile ends the loop and leaves the later biases
        // without a Reg; the commands below are still tried.
        if (!compiled) break;
        bias.Reg = std::move(*compiled);
    }
    for (const Command& command : mode->Commands) {
        (void)compileExpression(commandBiasPattern(command.Name));
        (void)commandBiasFactor(command.BiasFactor);
    }
}

// The same text goes to all three decoders whatever it looks like, and each adds its description
// or its error line.
std::string decodeAll(std::string_view text) {
    return decodeAndDescribe<SettingsData>(text) + decodeAndDescribe<NumericData>(text) +
           decodeAndDescribe<Mode>(text);
}

// A locale whose decimal separator is a comma, or none.
const char* commaLocale = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
        // setlocale returns null and changes nothing when the name is not installed, so the
        // separator is read only after a successful switch. The name kept is a string literal and
        // outlives the loop.
        if (std::setlocale(LC_ALL, name) && std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
            commaLocale = name;
            break;
        }
    }
    // The probing above can leave another locale set, and every input is expected to start in the
    // C locale.
    std::setlocale(LC_ALL, "C");
    if (!commaLocale) std::fprintf(stderr, "settings_decode_fuzzer: no comma-decimal locale; locale check off\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    loadMode(text);
    // Without a second locale there is nothing to compare, but the decoders still run so that a
    // crash in them shows.
    if (!commaLocale) {
        (void)decodeAll(text);
        return 0;
    }
    const std::string inC = decodeAll(text);
    std::setlocale(LC_ALL, commaLocale);
    const std::string inCommaLocale = decodeAll(text);
    // The locale is process-wide, so it goes back before the next input. Otherwise that input's
    // first decoding would run under the comma locale too, and the two texts would agree even
    // where the locale matters. A strtod-like reading of "1.5", for instance, gives 1.5 here but
    // stops at 1 there.
    std::setlocale(LC_ALL, "C");
    if (inC != inCommaLocale) {
        std::fprintf(stderr, "Decoded differently under %s:\n--- C locale\n%s--- %s\n%s", commaLocale, inC.c_str(),
                     commaLocale, inCommaLocale.c_str());
        // libFuzzer takes the abort as a crash and keeps the input that caused it.
        std::abort();
    }
    return 0;
}
