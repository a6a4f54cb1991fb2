// The grammar built from what can be said now: which phrases and argument words it holds, how
// it spells words the dictionary lacks, and what it reports as unhearable.

#include <gtest/gtest.h>

#include <map>

#include "recognizer/sphinx_grammar.h"

namespace voxmere::recognizer {
namespace {

using messaging::ArgumentWords;
using messaging::SpeechVocabulary;
using messaging::SpokenCommand;

// A small dictionary: every word here can be heard.
const std::map<std::string, std::string> dictionary{
    {"scroll", "S K R OW L"}, {"down", "D AW N"},  {"up", "AH P"},      {"left", "L EH F T"},
    {"right", "R AY T"},      {"press", "P R EH S"}, {"page", "P EY JH"}, {"two", "T UW"},
    {"hundred", "HH AH N D R AH D"}, {"back", "B AE K"}, {"space", "S P EY S"}, {"mode", "M OW D"},
    {"on", "AA N"},           {"mouse", "M AW S"},  {"halt", "HH AO L T"}, {"say", "S EY"},
    {"escape", "IH S K EY P"}, {"go", "G OW"}};

std::optional<std::string> lookup(const std::string& word) {
    if (auto found = dictionary.find(word); found != dictionary.end()) return found->second;
    return std::nullopt;
}

SpeechVocabulary vocabulary(std::vector<SpokenCommand> commands) {
    return SpeechVocabulary{.commands = std::move(commands),
                            .numberWords = {"two", "hundred", "zillion"},
                            .keyNames = {"escape", "page up", "page down", "~", "qwz"},
                            .modeNames = {"mouse", "voxmere"},
                            .completionWord = "halt"};
}

TEST(SphinxGrammar, CommandsWithoutArgumentsAreTheirPhrasesAlone) {
    const SphinxGrammar grammar = buildSphinxGrammar(vocabulary({{.phrase = "scroll down"}, {.phrase = "go up"}}), lookup);
    EXPECT_NE(grammar.jsgf.find("public <command> = scroll down | go up;"), std::string::npos) << grammar.jsgf;
    // No command takes arguments, so no argument rule is written.
    EXPECT_EQ(grammar.jsgf.find("<number>"), std::string::npos) << grammar.jsgf;
    // Mode names are the user's words too: the one the dictionary lacks is reported.
    EXPECT_EQ(grammar.missingWords, (std::set<std::string>{"voxmere"}));
}

TEST(SphinxGrammar, ArgumentsFollowTheirCommandUpToTheirCountThenTheCompletionWord) {
    const SphinxGrammar grammar = buildSphinxGrammar(
        vocabulary({{.phrase = "press", .arguments = {ArgumentWords::Numbers, ArgumentWords::KeyNames}, .maxArguments = 2},
                    {.phrase = "mode on", .arguments = {ArgumentWords::ModeNames}, .maxArguments = 1},
                    {.phrase = "say", .arguments = {ArgumentWords::FreeWords}, .maxArguments = 4}}),
        lookup);
    const std::string& jsgf = grammar.jsgf;
    EXPECT_NE(jsgf.find("press [(<number> | <key>) [(<number> | <key>)]] [halt]"), std::string::npos) << jsgf;
    EXPECT_NE(jsgf.find("mode on [(<mode>)] [halt]"), std::string::npos) << jsgf;
    // Free words are not in a grammar: the phrase stands alone.
    EXPECT_NE(jsgf.find("| say;"), std::string::npos) << jsgf;
    // Numbers repeat; argument words the dictionary lacks are left out without a report.
    EXPECT_NE(jsgf.find("<numberword> = (two | hundred);\n<number> = <numberword> [<numberword> [<numberword>]];"), std::string::npos) << jsgf;
    EXPECT_NE(jsgf.find("<key> = (escape | page up | page down);"), std::string::npos) << jsgf;
    EXPECT_NE(jsgf.find("<mode> = (mouse);"), std::string::npos) << jsgf;
    EXPECT_EQ(grammar.missingWords, (std::set<std::string>{"voxmere"}));
}

TEST(SphinxGrammar, MissingWordsAreSpeltFromTwoDictionaryWordsOrLeftOutAndReported) {
    const SphinxGrammar grammar = buildSphinxGrammar(
        vocabulary({{.phrase = "backspace"}, {.phrase = "scroll sideways"}, {.phrase = "scroll up"}}), lookup);
    EXPECT_EQ(grammar.addedWords, (std::map<std::string, std::string>{{"backspace", "B AE K S P EY S"}}));
    EXPECT_EQ(grammar.missingWords, (std::set<std::string>{"sideways", "voxmere"}));
    EXPECT_NE(grammar.jsgf.find("public <command> = backspace | scroll up;"), std::string::npos) << grammar.jsgf;
}

TEST(SphinxGrammar, NothingHearableGivesNoGrammar) {
    const SphinxGrammar grammar = buildSphinxGrammar(vocabulary({{.phrase = "frobnicate"}, {.phrase = "a(b"}}), lookup);
    EXPECT_TRUE(grammar.jsgf.empty());
    EXPECT_TRUE(grammar.missingWords.contains("frobnicate"));
}

}  // namespace
}  // namespace voxmere::recognizer
