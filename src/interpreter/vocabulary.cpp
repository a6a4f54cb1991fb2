/*
 * Gathers what can be said at the moment into one SpeechVocabulary: command phrases with the kinds
 * of arguments they take, number words by role, key names, mode names and free-text settings.
 * buildVocabulary drives the work and hands each active command to spokenCommand, which asks
 * wordsTakenBy what its functions read. Commands are sorted, and sets order the argument kinds,
 * mode names and default words, so the unordered command table does not affect the result.
 */
#include "interpreter/vocabulary.h"

#include <algorithm>
#include <set>

#include "interpreter/keys.h"

namespace voxmere::interpreter {
namespace {

using messaging::ArgumentWords;

// A run of spoken arguments longer than this is rare; the grammar stays small.
constexpr int maxSpokenArguments = 2;

// The words each built-in function reads from the utterance.
std::vector<ArgumentWords> wordsTakenBy(const std::string& function) {
    // Built once, on the first call. A function that reads numbers, keys, modes or directions
    // needs an entry here, otherwise its arguments are offered as free words.
    static const std::map<std::string, std::vector<ArgumentWords>> table{
        {"keyPress", {ArgumentWords::KeyNames, ArgumentWords::Numbers}},
        {"keyHold", {ArgumentWords::KeyNames}},
        {"keyRelease", {ArgumentWords::KeyNames}},
        {"keyRepeat", {ArgumentWords::Numbers}},
        {"sleep", {ArgumentWords::Numbers}},
        {"number", {ArgumentWords::Numbers}},
        {"updateMouseGuide", {ArgumentWords::Numbers}},
        {"mouseMove", {ArgumentWords::Numbers}},
        {"mouseScroll", {ArgumentWords::Numbers}},
        {"autoScrollStart", {ArgumentWords::Numbers}},
        {"mouseGo", {ArgumentWords::Numbers, ArgumentWords::Directions}},
        {"toggleMode", {ArgumentWords::ModeNames}},
        {"openHelp", {ArgumentWords::ModeNames}},
    };
    if (auto found = table.find(function); found != table.end()) return found->second;
    // Every other function that reads words takes them as text (type, snake, bankCopy, ...).
    return {ArgumentWords::FreeWords};
}

// Refuses the empty phrase, the "_default" key of the fallback command and any phrase with an
// ASCII capital. Capitals outside ASCII pass, because their UTF-8 bytes lie outside A to Z.
bool speakable(const std::string& phrase) {
    return !phrase.empty() && phrase != "_default" &&
           std::none_of(phrase.begin(), phrase.end(), [](unsigned char c) { return c >= 'A' && c <= 'Z'; });
}

// Merges the needs of all functions in the command. With keyPress taking one argument and type
// taking three, the kinds are key names, numbers and free words, and the count of 4 is capped at
// 2.
messaging::SpokenCommand spokenCommand(const std::string& phrase, const settings::Command& command) {
    messaging::SpokenCommand spoken{.phrase = phrase};
    std::set<ArgumentWords> kinds;
    std::int64_t count = 0;
    for (const settings::Function& function : command.Functions) {
        // A function that takes nothing from the utterance must not add its kinds, or the command
        // would offer words that none of its functions read.
        if (function.UtteranceArguments <= 0) continue;
        count += function.UtteranceArguments;
        for (ArgumentWords kind : wordsTakenBy(function.Name)) kinds.insert(kind);
    }
    spoken.arguments.assign(kinds.begin(), kinds.end());
    // The sum stays in 64 bits until it is capped, so the cast to int cannot overflow.
    spoken.maxArguments = static_cast<int>(std::min<std::int64_t>(count, maxSpokenArguments));
    return spoken;
}

messaging::NumberWordRoles numberRoles(const settings::NumericData& numbers) {
    messaging::NumberWordRoles roles;
    auto add = [](std::vector<std::string>& list, const std::string& word) {
        // Keeps the order of the settings and drops repeats within one list; the same word may
        // still stand in two different lists.
        if (!word.empty() && std::find(list.begin(), list.end(), word) == list.end()) list.push_back(word);
    };
    for (const settings::SignWord& sign : numbers.SignWords) add(roles.signs, sign.Word);
    for (const settings::NumberWord& number : numbers.NumberWords) {
        // The order of the tests matters: a word allowed in both positions counts as a digit, not
        // as a tens word. Alternates follow their main word into the same list.
        std::vector<std::string>& list = number.MayBeDigitTwoOfTwo   ? roles.digits
                                         : number.MayBeDigitOneOfTwo ? roles.tens
                                                                     : roles.others;
        add(list, number.Word);
        for (const std::string& alternate : number.Alternates) add(list, alternate);
    }
    for (const settings::Magnitude& magnitude : numbers.Magnitudes) {
        add(magnitude.IsPartDelimiter ? roles.delimiters : roles.multipliers, magnitude.Word);
    }
    return roles;
}

}  // namespace

// Every command and mode pointer passed in must be non-null, since they are dereferenced without a
// check.
messaging::SpeechVocabulary buildVocabulary(
    const std::unordered_map<std::string, std::shared_ptr<const settings::Command>>& activeCommands,
    const std::map<std::string, settings::ModePtr>& allModes, const settings::SettingsData& settings,
    bool commandsOnly) {
    messaging::SpeechVocabulary vocabulary;
    for (const auto& [phrase, command] : activeCommands) {
        if (speakable(phrase)) vocabulary.commands.push_back(spokenCommand(phrase, *command));
    }
    // The table is unordered; a fixed order lets a receiver tell a changed vocabulary from a
    // repeated one.
    std::sort(vocabulary.commands.begin(), vocabulary.commands.end(),
              [](const auto& a, const auto& b) { return a.phrase < b.phrase; });
    vocabulary.numberRoles = numberRoles(settings.NumericInterpretation);
    vocabulary.keyNames = spokenKeyForms();
    // The set merges names with alternates, so an alternate shared by two modes is listed once.
    std::set<std::string> modeNames;
    for (const auto& [name, mode] : allModes) {
        modeNames.insert(name);
        modeNames.insert(mode->Alternates.begin(), mode->Alternates.end());
    }
    vocabulary.modeNames.assign(modeNames.begin(), modeNames.end());
    vocabulary.completionWord = settings.ArgumentCompletion;
    // Free words are left out only when commandsOnly is set and no "_default" command is active.
    vocabulary.freeWords = !commandsOnly || activeCommands.contains("_default");
    // A fallback command without a word list leaves defaultWords unfilled, though it still turns
    // freeWords on.
    if (auto fallback = activeCommands.find("_default"); fallback != activeCommands.end() && !fallback->second->Words.empty()) {
        std::set<std::string> words(fallback->second->Words.begin(), fallback->second->Words.end());
        // The case-change words join the fallback's own list so that they can be spoken among its
        // words; an unset one is skipped.
        for (const std::string& caseChange : {settings.CaseChangeUpper, settings.CaseChangeLower}) {
            if (!caseChange.empty()) words.insert(caseChange);
        }
        vocabulary.defaultWords.assign(words.begin(), words.end());
    }
    return vocabulary;
}

}  // namespace voxmere::interpreter
