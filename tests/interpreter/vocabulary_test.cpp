// What the interpreter tells a grammar-based recognizer can be said now.

#include <gtest/gtest.h>

#include "interpreter/vocabulary.h"

namespace voxmere::interpreter {
namespace {

using messaging::ArgumentWords;

// Builds a command from just a phrase and its functions. Alternates and Words keep their defaults,
// so a test that needs them sets them on the command afterwards.
settings::Command command(std::string name, std::vector<settings::Function> functions) {
    settings::Command result;
    result.Name = std::move(name);
    result.Functions = std::move(functions);
    return result;
}

// Runs one mode through buildVocabulary and checks what each kind of command accepts after its
// phrase. The expected kinds follow the function: keyPress takes numbers and key names, keyRepeat
// with a fixed key takes numbers, toggleMode takes mode names and snake takes free words. The
// expected maxArguments stops at 2: press asks for 4 and snake for 100, yet both give 2, while go
// down keeps its 1.
TEST(Vocabulary, PhrasesWithTheWordsTheyTakeAndWhetherFreeWordsAreWelcome) {
    auto mode = std::make_shared<settings::Mode>();
    mode->Name = "keys";
    mode->Alternates = {"keyboard"};
    mode->Commands = {
        command("press", {{.Name = "keyPress", .UtteranceArguments = 4}}),
        command("go down", {{.Name = "keyRepeat", .FixedArguments = {"down"}, .UtteranceArguments = 1}}),
        command("snake", {{.Name = "snake", .UtteranceArguments = 100}}),
        command("mode on", {{.Name = "toggleMode", .FixedArguments = {"on"}, .UtteranceArguments = 100}}),
        command("select all", {{.Name = "keyPress", .FixedArguments = {"ctrl", "a"}}}),
        command("Open Mail", {{.Name = "keyPress", .FixedArguments = {"f1"}}}),
        command("_default", {{.Name = "lower", .UtteranceArguments = 1}}),
    };
    std::unordered_map<std::string, std::shared_ptr<const settings::Command>> active;
    // The pointer shares ownership of the whole mode but points at one command inside its Commands
    // vector. The mode therefore stays alive as long as an entry does, but adding or removing
    // commands after this loop could leave the entries dangling.
    for (const settings::Command& each : mode->Commands) active[each.Name] = {mode, &each};
    settings::SettingsData settings;
    settings.ArgumentCompletion = "halt";
    // Neither digit flag is set here, so "two" and its alternate "to" are expected under others
    // rather than digits.
    settings.NumericInterpretation.NumberWords = {{.Word = "two", .Alternates = {"to"}}};
    settings.NumericInterpretation.Magnitudes = {{.Word = "hundred"}};

    // The last argument asks for commands only. It decides freeWords when no _default command is
    // active.
    messaging::SpeechVocabulary vocabulary = buildVocabulary(active, {{"keys", mode}}, settings, true);

    // Sorted by phrase; phrases that cannot be spoken (upper case, _default) are left out.
    std::vector<messaging::SpokenCommand> expected{
        {.phrase = "go down", .arguments = {ArgumentWords::Numbers}, .maxArguments = 1},
        {.phrase = "mode on", .arguments = {ArgumentWords::ModeNames}, .maxArguments = 2},
        {.phrase = "press", .arguments = {ArgumentWords::Numbers, ArgumentWords::KeyNames}, .maxArguments = 2},
        {.phrase = "select all"},
        {.phrase = "snake", .arguments = {ArgumentWords::FreeWords}, .maxArguments = 2},
    };
    EXPECT_EQ(vocabulary.commands, expected);
    EXPECT_EQ(vocabulary.numberRoles,
              (messaging::NumberWordRoles{.others = {"two", "to"}, .multipliers = {"hundred"}}));
    // Alternates are listed beside the mode's own name, in sorted order: "keyboard" comes before
    // "keys".
    EXPECT_EQ(vocabulary.modeNames, (std::vector<std::string>{"keyboard", "keys"}));
    EXPECT_EQ(vocabulary.completionWord, "halt");
    // Key names of several words are offered as they are spoken, with the space.
    EXPECT_NE(std::find(vocabulary.keyNames.begin(), vocabulary.keyNames.end(), "page down"), vocabulary.keyNames.end());
    // Commands only, but a _default command takes the other words.
    EXPECT_TRUE(vocabulary.freeWords);
    // Without _default the flag alone decides: true gives no free words, false allows them.
    active.erase("_default");
    EXPECT_FALSE(buildVocabulary(active, {{"keys", mode}}, settings, true).freeWords);
    EXPECT_TRUE(buildVocabulary(active, {{"keys", mode}}, settings, false).freeWords);
}

// The words a "_default" command lists, with the case-change words, while it is active.
TEST(Vocabulary, TheDefaultCommandsWordsCanBeHeard) {
    auto mode = std::make_shared<settings::Mode>();
    mode->Name = "spelling";
    mode->Exclusive = true;
    mode->Commands = {command("_default", {{.Name = "lower", .UtteranceArguments = 1}})};
    // Unsorted and with "bravo" twice, so the expected list shows that the words come out sorted
    // and without duplicates, merged with the two case-change words.
    mode->Commands[0].Words = {"bravo", "alpha", "bravo"};
    std::unordered_map<std::string, std::shared_ptr<const settings::Command>> active{
        {"_default", {mode, &mode->Commands[0]}}};
    settings::SettingsData settings;
    settings.CaseChangeUpper = "capital";
    settings.CaseChangeLower = "lowercase";
    EXPECT_EQ(buildVocabulary(active, {{"spelling", mode}}, settings, false).defaultWords,
              (std::vector<std::string>{"alpha", "bravo", "capital", "lowercase"}));
    // A default command that lists no words, or none active: nothing to add.
    mode->Commands[0].Words.clear();
    // The active entry points into the mode, so clearing Words there is seen here. The case-change
    // words go too, although the settings still hold them: they are added only beside listed
    // words.
    EXPECT_TRUE(buildVocabulary(active, {{"spelling", mode}}, settings, false).defaultWords.empty());
    // The mode is still passed as known, but a _default command that is not active contributes
    // nothing.
    EXPECT_TRUE(buildVocabulary({}, {{"spelling", mode}}, settings, false).defaultWords.empty());
}

// Sorts number words into roles by their flags, not by their values. MayBeDigitTwoOfTwo puts
// "five" in digits, MayBeDigitOneOfTwo puts "fifty" in tens, and "zero" and "twelve", with
// neither, fall into others. An alternate follows its word, so "5" is a digit as well.
TEST(Vocabulary, NumberWordsByTheirPartInASpokenNumber) {
    settings::SettingsData settings;
    settings.NumericInterpretation.SignWords = {{.Word = "minus", .Value = -1}};
    settings.NumericInterpretation.NumberWords = {
        {.Word = "zero", .Alternates = {"oh"}},
        {.Word = "five", .Alternates = {"5"}, .MayBeDigitTwoOfTwo = true},
        {.Word = "twelve"},
        {.Word = "fifty", .MayBeDigitOneOfTwo = true},
    };
    // IsPartDelimiter separates delimiters from multipliers: "hundred" multiplies, while
    // "thousand" and "point" delimit whatever their factors.
    settings.NumericInterpretation.Magnitudes = {{.Word = "hundred", .Factor = 100},
                                                 {.Word = "thousand", .Factor = 1000, .IsPartDelimiter = true},
                                                 {.Word = "point", .Factor = 1, .IsPartDelimiter = true}};
    // Within a role the words keep the order of the settings, each word followed by its
    // alternates. They are not sorted as the phrases are.
    const messaging::NumberWordRoles expected{.signs = {"minus"},
                                              .digits = {"five", "5"},
                                              .tens = {"fifty"},
                                              .others = {"zero", "oh", "twelve"},
                                              .multipliers = {"hundred"},
                                              .delimiters = {"thousand", "point"}};
    // No commands or modes are needed, since the roles come from the settings alone.
    EXPECT_EQ(buildVocabulary({}, {}, settings, false).numberRoles, expected);
}

}  // namespace
}  // namespace voxmere::interpreter
