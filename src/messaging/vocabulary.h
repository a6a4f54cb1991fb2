#pragma once
// What can be said right now, as the interpreter sees it: the phrases of the active commands,
// the words each takes after it, and whether other words are welcome. A recognizer that decodes
// against a grammar builds it from this.

#include <string>
#include <vector>

namespace voxmere::messaging {

// The kinds of word a command takes after its phrase.
enum class ArgumentWords {
    Numbers,     // spoken numbers ("two hundred")
    KeyNames,    // key names as spoken ("page down", "f four")
    Directions,  // up, down, left, right
    ModeNames,   // the names and alternates of the modes
    FreeWords,   // any words (dictation)
};

struct SpokenCommand {
    // The phrase as written in the mode file, lower case.
    std::string phrase;
    // What may follow, in any order, at most maxArguments words of it (0: nothing follows).
    std::vector<ArgumentWords> arguments;
    int maxArguments = 0;

    bool operator==(const SpokenCommand&) const = default;
};

// The words of spoken numbers by the part each plays, with their alternates, so a grammar can
// follow how a number is said ("two hundred fifty", "minus three point five") instead of
// taking any run of number words.
struct NumberWordRoles {
    std::vector<std::string> signs;        // open a number: "minus"
    std::vector<std::string> digits;       // may be the second digit of two: "five"
    std::vector<std::string> tens;         // may be the first digit of two: "twenty"
    std::vector<std::string> others;       // a group alone: "zero", "twelve"
    std::vector<std::string> multipliers;  // multiply the group before them: "hundred"
    std::vector<std::string> delimiters;   // end a part of the number: "thousand", "point"

    bool operator==(const NumberWordRoles&) const = default;
};

struct SpeechVocabulary {
    std::vector<SpokenCommand> commands;
    // Every word of a spoken number (number words, their alternates, magnitudes, signs) by its
    // part in a number.
    NumberWordRoles numberRoles;
    // Every spoken form of a key name; several words each where the key is said so.
    std::vector<std::string> keyNames;
    std::vector<std::string> modeNames;
    // The word that ends a run of words or a number (argumentCompletion).
    std::string completionWord;
    // Words that are no command are acted on (typed, or taken by a "_default" command).
    bool freeWords = false;
    // The words the active "_default" command takes, as its mode file lists them, with the words
    // that change the case: heard alone, in a run, and after commands that take words.
    std::vector<std::string> defaultWords;

    bool operator==(const SpeechVocabulary&) const = default;
};

}  // namespace voxmere::messaging
