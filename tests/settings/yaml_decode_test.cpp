/*
 * Checks decodeYaml, which turns YAML text into the settings, mode and number records. The tests
 * go through two helpers: decoded returns the record and reports a failure if there is none, while
 * decodeError returns the message and is empty on success. They cover filling the fields, null and
 * unknown keys, conversion between kinds of scalars, limits on what aliases may expand to, and the
 * exact wording of errors with their line. Default values are no concern of the decoder: a missing
 * key leaves zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <string_view>

#include "settings/yaml_decode.h"

namespace voxmere::settings {
namespace {

// The decoded record; a failure of the test when the text does not decode.
template <class Record>
Record decoded(std::string_view text) {
    Result<Record> record = decodeYaml<Record>(text);
    // EXPECT is used because ASSERT returns without a value and so does not compile in a function
    // that returns a record. The message is evaluated only on failure, when there is an error to
    // read.
    EXPECT_TRUE(record) << record.error().message();
    // After a failure the test goes on with an empty record, so its later checks run too. A test
    // that indexes into a list must check the size first.
    return record ? std::move(*record) : Record{};
}

// Why the text does not decode; empty when it does.
template <class Record>
std::string decodeError(std::string_view text) {
    const Result<Record> record = decodeYaml<Record>(text);
    return record ? std::string() : record.error().message();
}

TEST(YamlDecode, FillsEveryFieldOfTheSettingsRecord) {
    // Mixes block style with flow style in braces, and quotes the endpoints because they contain
    // colons.
    const SettingsData settings = decoded<SettingsData>(R"(
microphoneThreshold: 800
utteranceGapMilliseconds: 700
endUtteranceOnCommand: true
userInterfaceHeight: 50
labelFontHeight: 12
recognizer: deepgram
googleV1RecognizerConfig: {model: latest_long, endpoint: "eu-speech.example:443"}
googleV2RecognizerConfig: {endpoint: "127.0.0.1:8443", project: my-project}
voskRecognizerConfig:
  model: models/vosk
whisperCppRecognizerConfig:
  model: models/w.bin
  allowPunctuation: yes
deepgramRecognizerConfig:
  secretKey: "123"
  model: nova
  alternatives: 3
  minConfidence: 0.25
argumentCompletion: over
caseChangeUpper: capital
caseChangeLower: lowercase
titleSkip: [a, of, the]
startAtLogin: true
)");
    EXPECT_EQ(settings.MicrophoneThreshold, 800);
    EXPECT_TRUE(settings.StartAtLogin);
    EXPECT_EQ(settings.UtteranceGapMilliseconds, 700);
    EXPECT_TRUE(settings.EndUtteranceOnCommand);
    EXPECT_EQ(settings.UserInterfaceHeight, 50);
    EXPECT_EQ(settings.LabelFontHeight, 12);
    EXPECT_EQ(settings.Recognizer, "deepgram");
    EXPECT_EQ(settings.GoogleV1RecognizerConfig.Model, "latest_long");
    EXPECT_EQ(settings.GoogleV1RecognizerConfig.Endpoint, "eu-speech.example:443");
    EXPECT_EQ(settings.GoogleV2RecognizerConfig.Endpoint, "127.0.0.1:8443");
    EXPECT_EQ(settings.GoogleV2RecognizerConfig.Project, "my-project");
    EXPECT_EQ(settings.VoskRecognizerConfig.Model, "models/vosk");
    EXPECT_EQ(settings.WhisperCppRecognizerConfig.Model, "models/w.bin");
    // The file says yes, which counts as true for a boolean field.
    EXPECT_TRUE(settings.WhisperCppRecognizerConfig.AllowPunctuation);
    // The quotes make the digits text; the key is kept as the string 123.
    EXPECT_EQ(settings.DeepgramRecognizerConfig.SecretKey, "123");
    EXPECT_EQ(settings.DeepgramRecognizerConfig.Model, "nova");
    // Alternatives is a whole number, while MinConfidence below is a floating-point one and is
    // compared with a small tolerance.
    EXPECT_EQ(settings.DeepgramRecognizerConfig.Alternatives, 3);
    EXPECT_DOUBLE_EQ(settings.DeepgramRecognizerConfig.MinConfidence, 0.25);
    EXPECT_EQ(settings.ArgumentCompletion, "over");
    EXPECT_EQ(settings.CaseChangeUpper, "capital");
    EXPECT_EQ(settings.CaseChangeLower, "lowercase");
    EXPECT_EQ(settings.TitleSkip, (std::vector<std::string>{"a", "of", "the"}));
}

TEST(YamlDecode, FillsModesCommandsFunctionsAndBiases) {
    // Lists are nested three deep here: a mode holds commands, a command holds functions, and a
    // function holds its fixed arguments.
    const Mode mode = decoded<Mode>(R"(
name: mouse grid
alternates: [grid]
description: <b>points</b>
initiallyActive: true
exclusive: false
biases:
  - expression: \bgrid\b
    factor: 2
commands:
  - name: click
    description: clicks
    biasFactor: 0.5
    pseudoCommand: true
    alternates: [press]
    spaceLeft: true
    spaceRight: true
    functions:
      - name: mouseClick
        fixedArguments: [left, "on"]
        utteranceArguments: 2
)");
    EXPECT_EQ(mode.Name, "mouse grid");
    EXPECT_EQ(mode.Alternates, std::vector<std::string>{"grid"});
    EXPECT_EQ(mode.Description, "<b>points</b>");
    EXPECT_TRUE(mode.InitiallyActive);
    EXPECT_FALSE(mode.Exclusive);
    // The size is asserted before the first element is read, since indexing an empty vector is
    // undefined. The same holds for the commands and functions below.
    ASSERT_EQ(mode.Biases.size(), 1u);
    // Neither the raw string nor an unquoted YAML scalar treats the backslash as an escape, so the
    // expression arrives with its backslashes and only this ordinary literal has to double them.
    EXPECT_EQ(mode.Biases[0].Expression, "\\bgrid\\b");
    EXPECT_DOUBLE_EQ(mode.Biases[0].Factor, 2.0);
    ASSERT_EQ(mode.Commands.size(), 1u);
    const Command& command = mode.Commands[0];
    EXPECT_EQ(command.Name, "click");
    EXPECT_EQ(command.Description, "clicks");
    EXPECT_DOUBLE_EQ(command.BiasFactor, 0.5);
    EXPECT_TRUE(command.PseudoCommand);
    EXPECT_EQ(command.Alternates, std::vector<std::string>{"press"});
    EXPECT_TRUE(command.SpaceLeft);
    EXPECT_TRUE(command.SpaceRight);
    ASSERT_EQ(command.Functions.size(), 1u);
    EXPECT_EQ(command.Functions[0].Name, "mouseClick");
    // The quoted "on" stays text and is not turned into a boolean.
    EXPECT_EQ(command.Functions[0].FixedArguments, (std::vector<std::string>{"left", "on"}));
    EXPECT_EQ(command.Functions[0].UtteranceArguments, 2);
    // The YAML text has no key for the file name, so decoding leaves it empty.
    EXPECT_TRUE(mode.FileName.empty());
}

TEST(YamlDecode, FillsNumberRecords) {
    const NumericData numbers = decoded<NumericData>(R"(
signWords: [{word: minus, value: -1}]
replacements: [{input: k, output: " thousand", matchWholeWord: false}]
numberWords:
  - word: twenty
    alternates: ["20"]
    value: 20
    mayBeDigitOneOfTwo: true
    mayBeDigitTwoOfTwo: false
magnitudes: [{word: point, factor: 1, isPartDelimiter: true}]
)");
    ASSERT_EQ(numbers.SignWords.size(), 1u);
    EXPECT_EQ(numbers.SignWords[0].Word, "minus");
    EXPECT_DOUBLE_EQ(numbers.SignWords[0].Value, -1);
    ASSERT_EQ(numbers.Replacements.size(), 1u);
    // The quotes in the YAML keep the leading space, which an unquoted scalar would lose.
    EXPECT_EQ(numbers.Replacements[0].Output, " thousand");
    EXPECT_FALSE(numbers.Replacements[0].MatchWholeWord);
    ASSERT_EQ(numbers.NumberWords.size(), 1u);
    // The quoted 20 is a text alternate, while the same digits under value become a number.
    EXPECT_EQ(numbers.NumberWords[0].Alternates, std::vector<std::string>{"20"});
    EXPECT_DOUBLE_EQ(numbers.NumberWords[0].Value, 20);
    EXPECT_TRUE(numbers.NumberWords[0].MayBeDigitOneOfTwo);
    ASSERT_EQ(numbers.Magnitudes.size(), 1u);
    EXPECT_DOUBLE_EQ(numbers.Magnitudes[0].Factor, 1);
    EXPECT_TRUE(numbers.Magnitudes[0].IsPartDelimiter);
}

TEST(YamlDecode, MissingUnknownAndMisspelledKeysLeaveZeroValues) {
    // Keys must match exactly, including case: neither MicrophoneThreshold nor
    // microphone_threshold sets microphoneThreshold, and unknown keys are passed over without an
    // error. A tilde and a key with nothing after it are both null, which leaves the zero value of
    // the field.
    const SettingsData settings = decoded<SettingsData>(
        "MicrophoneThreshold: 5\nmicrophone_threshold: 6\nsomethingElse: [1, 2]\nrecognizer: ~\nlabelFontHeight:\n"
        "EndUtteranceOnCommand: true\nStartAtLogin: true\n");
    EXPECT_EQ(settings.MicrophoneThreshold, 0);
    // Settings files from before the key existed keep waiting the whole gap, and do not start at
    // login.
    EXPECT_FALSE(settings.EndUtteranceOnCommand);
    EXPECT_FALSE(settings.StartAtLogin);
    EXPECT_EQ(settings.Recognizer, "");
    EXPECT_EQ(settings.LabelFontHeight, 0);
}

TEST(YamlDecode, AnEmptyDocumentIsAllZero) {
    // The decoder leaves 0 here, whereas the same missing key read through the main settings gives
    // 1000.
    EXPECT_EQ(decoded<SettingsData>("").MicrophoneThreshold, 0);
    EXPECT_EQ(decoded<SettingsData>("# only a comment\n").MicrophoneThreshold, 0);
}

TEST(YamlDecode, ScalarsOfOtherKindsAreReadAsText) {
    // A field that expects text takes a number or boolean as it is written, so 123 becomes "123"
    // and 1.5 becomes "1.5".
    const Mode mode = decoded<Mode>("name: 123\ndescription: true\nalternates: [1.5, 'x']\n");
    EXPECT_EQ(mode.Name, "123");
    EXPECT_EQ(mode.Description, "true");
    EXPECT_EQ(mode.Alternates, (std::vector<std::string>{"1.5", "x"}));
}

TEST(YamlDecode, IntegersAreReadWhereNumbersAreExpected) {
    // The field is a floating-point number and takes both the integer -2 and the exponent form
    // 1e3, which is 1000.
    const NumericData numbers = decoded<NumericData>("signWords: [{word: minus, value: -2}, {word: x, value: 1e3}]\n");
    EXPECT_DOUBLE_EQ(numbers.SignWords[0].Value, -2);
    EXPECT_DOUBLE_EQ(numbers.SignWords[1].Value, 1000);
}

TEST(YamlDecode, DecimalNumbersInEveryForm) {
    struct Case {
        std::string text;
        double value;
    };
    // The edge cases matter most: 1e400 is too large for a double and becomes infinity, 1e-400 is
    // too small and becomes 0, and the twenty nines do not fit in 64 bits but are read as 1e20.
    // Hexadecimal works as well, so 0x10 is 16.
    for (const Case& c : {Case{"0.5", 0.5}, Case{"+1.25", 1.25}, Case{"-.5", -0.5}, Case{"5.", 5}, Case{"1e3", 1000},
                          Case{"2.5E-1", 0.25}, Case{"1e400", HUGE_VAL}, Case{"-1e400", -HUGE_VAL}, Case{"1e-400", 0},
                          Case{".inf", HUGE_VAL}, Case{"99999999999999999999", 1e20}, Case{"0x10", 16}}) {
        SCOPED_TRACE(c.text);
        const NumericData numbers = decoded<NumericData>("magnitudes: [{word: w, factor: " + c.text + "}]\n");
        // at() throws if the list is empty, so a record without the magnitude fails the test
        // instead of reading outside the vector.
        EXPECT_DOUBLE_EQ(numbers.Magnitudes.at(0).Factor, c.value);
    }
}

// Three levels of aliases, each used a hundred times by the level above: a few kilobytes that
// stand for a million values.
std::string aliasBomb() {
    // The sizes multiply: 100 commands, each with 100 functions, each with 100 arguments, make
    // 1,000,000 values. An anchor must be defined before an alias uses it, so the innermost list
    // is written first.
    std::string text = "arguments: &arguments [";
    for (int i = 0; i < 100; ++i) text += i == 0 ? "a" : ", a";
    text += "]\nfunctions: &functions\n";
    for (int i = 0; i < 100; ++i) text += "  - {name: press, fixedArguments: *arguments}\n";
    text += "name: bomb\ncommands:\n";
    for (int i = 0; i < 100; ++i) text += "  - {name: c" + std::to_string(i) + ", functions: *functions}\n";
    return text;
}

TEST(YamlDecode, DocumentsThatExpandBeyondTheLimitAreRefused) {
    const std::string bomb = aliasBomb();
    // Keeps the source text small, so the refusal below comes from what the aliases expand to and
    // not from the length of the document.
    ASSERT_LT(bomb.size(), 10'000u);
    EXPECT_EQ(decodeError<Mode>(bomb), "yaml: document expands to more than 100000 nodes (each use of an alias counts)");

    // Few nodes, but a long text used over and over.
    std::string text = "description: &long " + std::string(1 << 20, 'x') + "\nalternates: [";
    for (int i = 0; i < 20; ++i) text += i == 0 ? "*long" : ", *long";
    text += "]\n";
    EXPECT_EQ(decodeError<Mode>(text), "yaml: document expands to more than 16 MiB of text (each use of an alias counts)");

    // The same aliases used within the limits are fine.
    const Mode mode = decoded<Mode>("a: &a [x, y]\nalternates: *a\ncommands: [{name: c, alternates: *a}]\n");
    EXPECT_EQ(mode.Commands.at(0).Alternates, (std::vector<std::string>{"x", "y"}));
}

// One case for the parameterized test: a YAML text and the complete message expected for it.
struct WrongType {
    std::string text;
    std::string error;
};

// Test names show the YAML text instead of the record's bytes.
void PrintTo(const WrongType& wrongType, std::ostream* out) { *out << ::testing::PrintToString(wrongType.text); }

// Carries no state; it ties the cases listed below to the single test body.
class YamlWrongType : public ::testing::TestWithParam<WrongType> {};

TEST_P(YamlWrongType, MakesTheFileInvalidNamingTheLine) {
    // The comparison is exact, and decodeError gives an empty string on success, so a text that
    // decodes after all fails too.
    EXPECT_EQ(decodeError<SettingsData>(GetParam().text), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, YamlWrongType,
    ::testing::Values(
        WrongType{"recognizer: vosk\n\nmicrophoneThreshold: abc\n", "yaml: line 3: cannot unmarshal !!str `abc` into int"},
        WrongType{"microphoneThreshold: \"12\"\n", "yaml: line 1: cannot unmarshal !!str `12` into int"},
        WrongType{"utteranceGapMilliseconds: 1.5\n", "yaml: line 1: cannot unmarshal !!float `1.5` into int"},
        WrongType{"microphoneThreshold: 99999999999999999999\n",
                  "yaml: line 1: cannot unmarshal !!int `9999999...` into int"},
        WrongType{"recognizer: [vosk]\n", "yaml: line 1: cannot unmarshal !!seq into string"},
        WrongType{"titleSkip: the\n", "yaml: line 1: cannot unmarshal !!str `the` into []string"},
        WrongType{"voskRecognizerConfig: models\n", "yaml: line 1: cannot unmarshal !!str `models` into settings.VoskRecognizer"},
        WrongType{"whisperCppRecognizerConfig:\n  allowPunctuation: maybe\n",
                  "yaml: line 2: cannot unmarshal !!str `maybe` into bool"},
        WrongType{"deepgramRecognizerConfig:\n  minConfidence: high\n",
                  "yaml: line 2: cannot unmarshal !!str `high` into float64"},
        // Sections that other files replace must still be well formed.
        WrongType{"modes:\n  - name: x\n    commands: 3\n", "yaml: line 3: cannot unmarshal !!int `3` into []settings.Command"},
        WrongType{"just text\n", "yaml: line 1: cannot unmarshal !!str `just text` into settings.SettingsData"}));

TEST(YamlDecode, SyntaxErrorsNameTheirLine) {
    // The list is not closed before the text ends. Only the start of the message is checked, which
    // leaves open the line and wording that the parser reports.
    const std::string error = decodeError<SettingsData>("recognizer: vosk\ntitleSkip: [a, b\n");
    EXPECT_TRUE(error.starts_with("yaml: line ")) << error;
}

}  // namespace
}  // namespace voxmere::settings
