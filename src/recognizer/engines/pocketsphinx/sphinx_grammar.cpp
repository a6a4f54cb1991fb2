#include "recognizer/engines/pocketsphinx/sphinx_grammar.h"

#include <sstream>
#include <vector>

#include <fmt/format.h>

namespace voxmere::recognizer {
namespace {

using messaging::ArgumentWords;

std::vector<std::string> splitWords(const std::string& phrase) {
    std::istringstream stream(phrase);
    std::vector<std::string> words;
    for (std::string word; stream >> word;) words.push_back(word);
    return words;
}

// Characters that have a meaning in JSGF, or that a dictionary word never holds.
bool plainWord(const std::string& word) {
    return !word.empty() && word.find_first_of(";=|*+<>()[]{}/\\\"'!#") == std::string::npos;
}

class GrammarWriter {
public:
    GrammarWriter(const PronunciationLookup& lookup, SphinxGrammar& grammar) : lookup_(lookup), grammar_(grammar) {}

    // Whether every word of the phrase can be heard (after spelling missing ones from two
    // dictionary words). reportMissing: phrases the user wrote, whose gaps the user should hear of.
    bool hearable(const std::string& phrase, bool reportMissing) {
        const std::vector<std::string> words = splitWords(phrase);
        bool all = !words.empty();
        for (const std::string& word : words) {
            if (hearable(word)) continue;
            all = false;
            if (reportMissing) grammar_.missingWords.insert(word);
        }
        return all;
    }

private:
    bool hearable(const std::string& word) {
        if (!plainWord(word)) return false;
        if (known_.contains(word)) return true;
        if (lookup_(word)) {
            known_.insert(word);
            return true;
        }
        for (std::size_t split = 2; split + 2 <= word.size(); ++split) {
            const auto first = lookup_(word.substr(0, split));
            if (!first) continue;
            const auto second = lookup_(word.substr(split));
            if (!second) continue;
            grammar_.addedWords[word] = *first + " " + *second;
            known_.insert(word);
            return true;
        }
        return false;
    }

    const PronunciationLookup& lookup_;
    SphinxGrammar& grammar_;
    std::set<std::string> known_;
};

std::string alternatives(const std::vector<std::string>& phrases) {
    std::string text;
    for (const std::string& phrase : phrases) {
        if (!text.empty()) text += " | ";
        text += phrase;
    }
    return text;
}

const char* ruleName(ArgumentWords kind) {
    switch (kind) {
    case ArgumentWords::Numbers: return "number";
    case ArgumentWords::KeyNames: return "key";
    case ArgumentWords::Directions: return "direction";
    case ArgumentWords::ModeNames: return "mode";
    case ArgumentWords::FreeWords: return "word";
    }
    return "";
}

// The rules of a spoken number as numbers.yaml reads one: an optional sign, then a group
// ("five", "twenty five", "twelve", "five hundred twenty five"), then optionally a part
// delimiter and another group ("two thousand five", "three point five"). Any run of number
// words instead let short words such as "oh" soak up the sounds of the words around them.
// Empty when no group can be said.
std::string numberRules(const messaging::NumberWordRoles& roles,
                        const std::function<std::vector<std::string>(const std::vector<std::string>&)>& hearableOf) {
    const std::vector<std::string> digits = hearableOf(roles.digits), tens = hearableOf(roles.tens),
                                   others = hearableOf(roles.others), signs = hearableOf(roles.signs),
                                   multipliers = hearableOf(roles.multipliers),
                                   delimiters = hearableOf(roles.delimiters);
    std::string rules;
    auto rule = [&](const char* name, const std::vector<std::string>& words) {
        if (!words.empty()) rules += fmt::format("<{}> = ({});\n", name, alternatives(words));
    };
    rule("digit", digits);
    rule("tens", tens);
    rule("other", others);
    // What may follow a multiplier, and a whole group.
    std::vector<std::string> tail, group;
    if (!digits.empty()) tail.push_back("<digit>");
    if (!tens.empty()) tail.push_back(digits.empty() ? "<tens>" : "<tens> [<digit>]");
    if (!others.empty()) tail.push_back("<other>");
    if (tail.empty()) return "";
    group = tail;
    if (!digits.empty() && !multipliers.empty()) {
        rule("tail", {alternatives(tail)});
        group.front() = fmt::format("<digit> [({}) [<tail>]]", alternatives(multipliers));
    }
    rules += fmt::format("<group> = ({});\n", alternatives(group));
    std::string number = "<group>";
    if (!signs.empty()) number = fmt::format("[{}] {}", alternatives(signs), number);
    if (!delimiters.empty()) number += fmt::format(" [({}) <group>]", alternatives(delimiters));
    rules += fmt::format("<number> = {};\n", number);
    return rules;
}

}  // namespace

SphinxGrammar buildSphinxGrammar(const messaging::SpeechVocabulary& vocabulary, const PronunciationLookup& lookup) {
    SphinxGrammar grammar;
    GrammarWriter writer(lookup, grammar);
    auto hearableOf = [&](const std::vector<std::string>& phrases, bool report) {
        std::vector<std::string> kept;
        for (const std::string& phrase : phrases) {
            if (writer.hearable(phrase, report)) kept.push_back(phrase);
        }
        return kept;
    };

    const std::string numbers = numberRules(vocabulary.numberRoles, [&](const std::vector<std::string>& phrases) {
        return hearableOf(phrases, false);
    });
    // The rule of each kind of argument word that can be heard.
    std::map<ArgumentWords, std::string> rulesOf;
    if (!numbers.empty()) rulesOf[ArgumentWords::Numbers] = numbers;
    auto wordRule = [&](ArgumentWords kind, const std::vector<std::string>& list) {
        if (!list.empty()) rulesOf[kind] = fmt::format("<{}> = ({});\n", ruleName(kind), alternatives(list));
    };
    wordRule(ArgumentWords::KeyNames, hearableOf(vocabulary.keyNames, false));
    wordRule(ArgumentWords::Directions, hearableOf({"up", "down", "left", "right"}, false));
    wordRule(ArgumentWords::ModeNames, hearableOf(vocabulary.modeNames, true));
    // Free words can be heard only where the active "_default" command lists the ones it takes.
    const std::vector<std::string> defaultWords = hearableOf(vocabulary.defaultWords, true);
    wordRule(ArgumentWords::FreeWords, defaultWords);
    const bool completion = !vocabulary.completionWord.empty() && writer.hearable(vocabulary.completionWord, true);

    std::vector<std::string> commands;
    std::set<std::string> argumentRules;
    for (const messaging::SpokenCommand& command : vocabulary.commands) {
        if (!writer.hearable(command.phrase, true)) continue;
        std::vector<std::string> kinds;
        for (ArgumentWords kind : command.arguments) {
            if (!rulesOf.contains(kind)) continue;
            kinds.push_back(fmt::format("<{}>", ruleName(kind)));
        }
        std::string alternative = command.phrase;
        if (command.maxArguments > 0 && !kinds.empty()) {
            const std::string rule = fmt::format("({})", alternatives(kinds));
            // Arguments are optional to the grammar: the interpreter reports missing ones.
            for (int argument = 0; argument < command.maxArguments; ++argument) alternative += " [" + rule;
            alternative += std::string(static_cast<std::size_t>(command.maxArguments), ']');
            if (completion) alternative += " [" + vocabulary.completionWord + "]";
            for (ArgumentWords kind : command.arguments) {
                if (rulesOf.contains(kind)) argumentRules.insert(ruleName(kind));
            }
        }
        commands.push_back(alternative);
    }
    if (!defaultWords.empty()) {
        commands.push_back("<word>+");
        argumentRules.insert(ruleName(ArgumentWords::FreeWords));
    }
    if (commands.empty()) return grammar;

    std::string text = "#JSGF V1.0;\ngrammar commands;\n";
    for (const auto& [kind, rule] : rulesOf) {
        if (argumentRules.contains(ruleName(kind))) text += rule;
    }
    text += fmt::format("public <command> = {};\n", alternatives(commands));
    grammar.jsgf = std::move(text);
    return grammar;
}

}  // namespace voxmere::recognizer
