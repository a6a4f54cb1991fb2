#pragma once
// The records read from the data directory's YAML files. Field names are the YAML keys with the
// first letter in upper case; a missing key leaves the zero value.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace re2 {
class RE2;
}

namespace voxmere::settings {

struct RecognitionBias {
    std::string Expression;
    double Factor = 0;
    // Compiled when the mode files are loaded; never read from YAML.
    std::shared_ptr<const re2::RE2> Reg;
};

struct Function {
    std::string Name;
    std::vector<std::string> FixedArguments;
    std::int64_t UtteranceArguments = 0;
};

struct Command {
    std::string Name;
    std::string Description;
    double BiasFactor = 0;
    bool PseudoCommand = false;
    std::vector<std::string> Alternates;
    std::vector<Function> Functions;
    bool SpaceLeft = false;
    bool SpaceRight = false;
    // For a "_default" command: the words it takes (a spelling alphabet, say), so that a
    // recognizer that hears only what can be said hears them too.
    std::vector<std::string> Words;
    // The automatic bias built from Name; never read from YAML.
    RecognitionBias Bias;
};

struct Mode {
    std::string Name;
    // Name of the mode's help page; computed, never read from YAML.
    std::string FileName;
    std::vector<std::string> Alternates;
    std::string Description;
    std::vector<RecognitionBias> Biases;
    bool InitiallyActive = false;
    bool Exclusive = false;
    std::vector<Command> Commands;
    // Patterns of the programs this mode belongs to; empty for a mode the user switches alone.
    std::vector<std::string> Application;
};

// Loaded modes are immutable and shared: tables built from one load keep its records alive for
// as long as they refer to them, whatever later loads do. Commands and biases inside a mode are
// referred to through aliasing pointers that share the mode's ownership (see modes.h).
using ModePtr = std::shared_ptr<const Mode>;

struct SignWord {
    std::string Word;
    double Value = 0;
};

struct Replacement {
    std::string Input;
    std::string Output;
    bool MatchWholeWord = false;
};

struct NumberWord {
    std::string Word;
    std::vector<std::string> Alternates;
    double Value = 0;
    bool MayBeDigitOneOfTwo = false;
    bool MayBeDigitTwoOfTwo = false;
};

struct Magnitude {
    std::string Word;
    double Factor = 0;
    bool IsPartDelimiter = false;
};

struct NumericData {
    std::vector<SignWord> SignWords;
    std::vector<Replacement> Replacements;
    std::vector<NumberWord> NumberWords;
    std::vector<Magnitude> Magnitudes;
};

struct GoogleV1Recognizer {
    std::string Model;
    // The service's host and port; empty: the public service. Always over TLS.
    std::string Endpoint;
};

struct GoogleV2Recognizer {
    // The service's host and port; empty: the public service. Always over TLS.
    std::string Endpoint;
    // The project that keeps the recognizer resource; empty: the credentials file's project_id.
    std::string Project;
};

struct VoskRecognizer {
    std::string Model;
};

struct WhisperCppRecognizer {
    std::string Model;
    bool AllowPunctuation = false;
};

// Empty paths stand for the model that comes with the program's installation.
struct PocketsphinxRecognizer {
    // The acoustic model directory.
    std::string Model;
    // The pronunciation dictionary.
    std::string Dictionary;
    // The language model for free words.
    std::string LanguageModel;
    // Optional: a dictionary of the user's own words, in the same format.
    std::string ExtraDictionary;
};

struct DeepgramRecognizer {
    std::string SecretKey;
    std::string Model;
    std::int64_t Alternatives = 0;
    double MinConfidence = 0;
    // The live-transcription address; empty for the public service (self-hosted deployments and
    // tests name their own).
    std::string Url;
};

struct SettingsData {
    std::int64_t MicrophoneThreshold = 0;
    std::int64_t UtteranceGapMilliseconds = 0;
    // Whether an utterance that is one complete command ends once the quiet after it is long
    // enough that nothing more is likely to follow, before the whole gap (recognizers that give
    // partial results; recognizer/command_end.h has the rule).
    bool EndUtteranceOnCommand = false;
    std::int64_t UserInterfaceHeight = 0;
    std::int64_t LabelFontHeight = 0;
    std::string Recognizer;
    GoogleV1Recognizer GoogleV1RecognizerConfig;
    GoogleV2Recognizer GoogleV2RecognizerConfig;
    VoskRecognizer VoskRecognizerConfig;
    WhisperCppRecognizer WhisperCppRecognizerConfig;
    PocketsphinxRecognizer PocketsphinxRecognizerConfig;
    DeepgramRecognizer DeepgramRecognizerConfig;
    NumericData NumericInterpretation;
    std::string ArgumentCompletion;
    // Whether the interpreter starts with auto utterance spacing on.
    bool AutoUtteranceSpacing = false;
    // Whether the desktop starts the program when the user logs in (the setup window's check box).
    bool StartAtLogin = false;
    std::string CaseChangeUpper;
    std::string CaseChangeLower;
    std::vector<std::string> TitleSkip;
    std::vector<ModePtr> Modes;
};

}  // namespace voxmere::settings
