/*
 * Compares the words of a partial transcript with every active command and answers how much quiet
 * must follow them. A transcript is split into lowered words, each command then gives its own
 * answer, and the longest quiet wins, unless the words are the start of a longer phrase, which
 * overrules them all. CommandEndWatch wraps this for a back end: it numbers utterances and
 * buffers, so that an answer names the exact point in the audio it was drawn from.
 */
#include "recognizer/command_end.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace voxmere::recognizer {
namespace {

// The words lowered, as the interpreter compares them.
std::vector<std::string> wordsOf(std::string_view text) {
    std::vector<std::string> words;
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t start = text.find_first_not_of(" \t\r\n", position);
        if (start == std::string_view::npos) break;
        std::size_t end = text.find_first_of(" \t\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        std::string word;
        for (char c : text.substr(start, end - start)) {
            // Only ASCII letters are lowered; other bytes, such as those of UTF-8 letters, stay as
            // they are.
            word += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        words.push_back(std::move(word));
        position = end;
    }
    return words;
}

// A phrase of several words matches by any one of them: "page down" accepts both "page" and
// "down", in any order. The word must already be lowered.
bool contains(const std::vector<std::string>& phrases, const std::string& word) {
    return std::any_of(phrases.begin(), phrases.end(), [&](const std::string& phrase) {
        const std::vector<std::string> words = wordsOf(phrase);
        return std::find(words.begin(), words.end(), word) != words.end();
    });
}

// Whether the word can be part of an argument of this kind.
bool takes(messaging::ArgumentWords kind, const messaging::SpeechVocabulary& vocabulary, const std::string& word) {
    using messaging::ArgumentWords;
    switch (kind) {
        case ArgumentWords::Numbers: {
            const auto& roles = vocabulary.numberRoles;
            return contains(roles.signs, word) || contains(roles.digits, word) || contains(roles.tens, word) ||
                   contains(roles.others, word) || contains(roles.multipliers, word) ||
                   contains(roles.delimiters, word);
        }
        case ArgumentWords::KeyNames: return contains(vocabulary.keyNames, word);
        case ArgumentWords::Directions: return word == "up" || word == "down" || word == "left" || word == "right";
        case ArgumentWords::ModeNames: return contains(vocabulary.modeNames, word);
        case ArgumentWords::FreeWords: return false;
    }
    return false;
}

// What one command makes of the words: none when they are not this command, or it waits the gap.
std::optional<int> parse(const messaging::SpokenCommand& command, const std::vector<std::string>& words,
                         const messaging::SpeechVocabulary& vocabulary, QuietToEnd durations) {
    // The phrase must be the first words of the transcript; a command with an empty phrase would
    // otherwise match everything.
    const std::vector<std::string> phrase = wordsOf(command.phrase);
    if (phrase.empty() || phrase.size() > words.size() || !std::equal(phrase.begin(), phrase.end(), words.begin())) {
        return std::nullopt;
    }
    const bool takesArguments = command.maxArguments > 0 && !command.arguments.empty();
    if (!takesArguments) {
        // A further word after a command that takes none means that something else was said.
        if (words.size() != phrase.size()) return std::nullopt;
        return durations.complete;
    }
    // Free words have no end the grammar knows of but the completion word, which the
    // interpreter must see: dictation waits the gap.
    if (std::find(command.arguments.begin(), command.arguments.end(), messaging::ArgumentWords::FreeWords) !=
        command.arguments.end()) {
        return std::nullopt;
    }
    for (std::size_t i = phrase.size(); i < words.size(); ++i) {
        const bool last = i + 1 == words.size();
        // The completion word closes the arguments only as the last word and after at least one
        // argument. With a phrase of one word it counts from the third word on; as the second it
        // must pass as an argument like any other.
        if (last && i > phrase.size() && words[i] == vocabulary.completionWord) return durations.complete;
        const auto takesWord = [&](messaging::ArgumentWords kind) { return takes(kind, vocabulary, words[i]); };
        // Each word need only fit one of the command's kinds; neither the order of the kinds nor
        // the number of words is checked.
        const bool argument = std::any_of(command.arguments.begin(), command.arguments.end(), takesWord);
        if (!argument) return std::nullopt;
    }
    // Also reached when the phrase stands alone, its arguments still to come.
    return durations.mayContinue;
}

}  // namespace

std::optional<int> quietToEnd(std::string_view partial, const messaging::SpeechVocabulary& vocabulary,
                              QuietToEnd durations) {
    const std::vector<std::string> words = wordsOf(partial);
    if (words.empty()) return std::nullopt;
    std::optional<int> needed;
    for (const messaging::SpokenCommand& command : vocabulary.commands) {
        const std::vector<std::string> phrase = wordsOf(command.phrase);
        // The start of a longer active phrase never ends: its next word may be under way.
        if (phrase.size() > words.size() && std::equal(words.begin(), words.end(), phrase.begin())) {
            // This overrules commands already matched: with "scroll" and "scroll down" both
            // active, "scroll" alone gets no answer, while "scroll down" can end after 450 ms.
            return std::nullopt;
        }
        if (const std::optional<int> quiet = parse(command, words, vocabulary, durations)) {
            // Several commands can fit the same words, and the most patient decides: 450 and 500
            // give 500.
            needed = std::max(needed.value_or(0), *quiet);
        }
    }
    return needed;
}

bool commandEndsUtterance(std::string_view partial, const messaging::SpeechVocabulary& vocabulary,
                          int quietMilliseconds, QuietToEnd durations) {
    const std::optional<int> needed = quietToEnd(partial, vocabulary, durations);
    // The bound is inclusive: where 450 ms are needed, 450 end the utterance and 449 do not.
    return needed && quietMilliseconds >= *needed;
}

void CommandEndWatch::setVocabulary(const messaging::SpeechVocabulary& vocabulary) {
    // The watch keeps its own copy, so later changes to the caller's vocabulary do not reach it.
    vocabulary_ = std::make_shared<const messaging::SpeechVocabulary>(vocabulary);
}

std::optional<messaging::CommandHeard> CommandEndWatch::bufferFed(std::string_view partial) {
    // Counted before any return, so that the number stays right for buffers fed while no
    // vocabulary has arrived.
    ++buffers_;
    if (!wanted()) return std::nullopt;
    const std::optional<int> needed = quietToEnd(partial, *vocabulary_, durations_);
    if (!needed) return std::nullopt;
    return messaging::CommandHeard{.utterance = utterance_, .buffers = buffers_, .quietMilliseconds = *needed};
}

void CommandEndWatch::utteranceEnded() {
    // Utterances count from 0 and buffers from 1: after two ends, the third buffer reports
    // utterance 2, buffers 3. A skipped call would shift every later report.
    ++utterance_;
    buffers_ = 0;
}

}  // namespace voxmere::recognizer
