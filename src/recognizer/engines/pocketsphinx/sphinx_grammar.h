#pragma once
// Turns what can be said now into a JSGF grammar for PocketSphinx: one command phrase per
// utterance, followed by the words it takes (numbers, key names, directions, mode names) and
// the completion word. Words the dictionary lacks are spelt from two dictionary words where
// they can be ("backspace" = "back" + "space"), else left out and reported.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "messaging/vocabulary.h"

namespace voxmere::recognizer {

// A word's pronunciation (phones separated by spaces), or none when the dictionary lacks it.
using PronunciationLookup = std::function<std::optional<std::string>(const std::string& word)>;

struct SphinxGrammar {
    // Empty when no command can be said.
    std::string jsgf;
    // Words to add to the dictionary before the grammar is used, with their pronunciations.
    std::map<std::string, std::string> addedWords;
    // Words of command phrases and mode names that cannot be heard; their phrases are left out.
    std::set<std::string> missingWords;
};

SphinxGrammar buildSphinxGrammar(const messaging::SpeechVocabulary& vocabulary, const PronunciationLookup& lookup);

}  // namespace voxmere::recognizer
