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

struct SpeechVocabulary {
    std::vector<SpokenCommand> commands;
    // Every word of a spoken number: number words, their alternates, magnitudes, signs.
    std::vector<std::string> numberWords;
    // Every spoken form of a key name; several words each where the key is said so.
    std::vector<std::string> keyNames;
    std::vector<std::string> modeNames;
    // The word that ends a run of words or a number (argumentCompletion).
    std::string completionWord;
    // Words that are no command are acted on (typed, or taken by a "_default" command).
    bool freeWords = false;

    bool operator==(const SpeechVocabulary&) const = default;
};

}  // namespace voxmere::messaging
