// The grammar built from what can be said now: which phrases and argument words it holds, how
// it spells words the dictionary lacks, and what it reports as unhearable.

#include <gtest/gtest.h>

#include <map>

#include "recognizer/engines/pocketsphinx/sphinx_grammar.h"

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
                            .numberRoles = {.digits = {"two"}, .multipliers = {"hundred", "zillion"}},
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
    // Argument words the dictionary lacks are left out without a report.
    EXPECT_NE(jsgf.find("<number> = <group>;"), std::string::npos) << jsgf;
    EXPECT_NE(jsgf.find("<key> = (escape | page up | page down);"), std::string::npos) << jsgf;
    EXPECT_NE(jsgf.find("<mode> = (mouse);"), std::string::npos) << jsgf;
    EXPECT_EQ(grammar.missingWords, (std::set<std::string>{"voxmere"}));
}

// Where the active "_default" command lists the words it takes, they can be said alone, in a run,
// and after a command that takes words; words the dictionary lacks are spelt or reported.
TEST(SphinxGrammar, TheDefaultCommandsWordsAreHeardAloneAndAfterCommandsThatTakeWords) {
    SpeechVocabulary spelling = vocabulary({{.phrase = "mode on", .arguments = {ArgumentWords::ModeNames}, .maxArguments = 1},
                                            {.phrase = "say", .arguments = {ArgumentWords::FreeWords}, .maxArguments = 2}});
    spelling.defaultWords = {"up", "down", "backspace", "qwz"};
    const SphinxGrammar grammar = buildSphinxGrammar(spelling, lookup);
    const std::string& jsgf = grammar.jsgf;
    EXPECT_NE(jsgf.find("<word> = (up | down | backspace);"), std::string::npos) << jsgf;
    EXPECT_NE(jsgf.find("say [(<word>) [(<word>)]] [halt]"), std::string::npos) << jsgf;
    EXPECT_NE(jsgf.find(" | <word>+;"), std::string::npos) << jsgf;
    EXPECT_EQ(grammar.addedWords.at("backspace"), "B AE K S P EY S");
    EXPECT_EQ(grammar.missingWords, (std::set<std::string>{"qwz", "voxmere"}));
}

// A number follows the parts of a spoken number; each row leaves some parts out.
TEST(SphinxGrammar, NumbersFollowTheirPartsInASpokenNumber) {
    const std::map<std::string, std::string> numberDictionary{
        {"go", "G OW"},         {"minus", "M AY N AH S"}, {"five", "F AY V"},      {"twenty", "T W EH N T IY"},
        {"twelve", "T W EH L V"}, {"hundred", "HH AH N D R AH D"}, {"point", "P OY N T"}};
    auto numberLookup = [&](const std::string& word) -> std::optional<std::string> {
        if (auto found = numberDictionary.find(word); found != numberDictionary.end()) return found->second;
        return std::nullopt;
    };
    struct Case {
        messaging::NumberWordRoles roles;
        std::string rules;  // empty: no number can be said
    };
    const std::vector<Case> cases{
        {{.signs = {"minus"}, .digits = {"five"}, .tens = {"twenty"}, .others = {"twelve"},
          .multipliers = {"hundred"}, .delimiters = {"point"}},
         "<digit> = (five);\n<tens> = (twenty);\n<other> = (twelve);\n<tail> = (<digit> | <tens> [<digit>] | <other>);\n"
         "<group> = (<digit> [(hundred) [<tail>]] | <tens> [<digit>] | <other>);\n"
         "<number> = [minus] <group> [(point) <group>];\n"},
        // Without digits, tens stand alone and nothing multiplies.
        {{.tens = {"twenty"}, .others = {"twelve"}, .multipliers = {"hundred"}},
         "<tens> = (twenty);\n<other> = (twelve);\n<group> = (<tens> | <other>);\n<number> = <group>;\n"},
        // Words the dictionary lacks are left out, with the parts they would have made.
        {{.signs = {"nought"}, .digits = {"five", "5"}, .multipliers = {"zillion"}},
         "<digit> = (five);\n<group> = (<digit>);\n<number> = <group>;\n"},
        // Signs and magnitudes alone make no number.
        {{.signs = {"minus"}, .multipliers = {"hundred"}, .delimiters = {"point"}}, ""},
    };
    for (const Case& each : cases) {
        SpeechVocabulary numbers{.commands = {{.phrase = "go", .arguments = {ArgumentWords::Numbers}, .maxArguments = 1}},
                                 .numberRoles = each.roles};
        const std::string jsgf = buildSphinxGrammar(numbers, numberLookup).jsgf;
        if (each.rules.empty()) {
            EXPECT_NE(jsgf.find("public <command> = go;"), std::string::npos) << jsgf;
        } else {
            EXPECT_NE(jsgf.find("grammar commands;\n" + each.rules + "public <command> = go [(<number>)];"),
                      std::string::npos)
                << jsgf;
        }
    }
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
