// When the words heard so far, followed by a stretch of quiet, end an utterance early: one
// argument-free command after a short quiet, a command whose arguments may go on after a longer
// one, never the start of a longer phrase or free words, and never a dip inside a phrase said in
// one breath; and how a back end's watch ties its word to the utterance and buffer the
// microphone counts.

#include "recognizer/command_end.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace voxmere::recognizer {
namespace {

using messaging::ArgumentWords;
using messaging::CommandHeard;
using messaging::SpeechVocabulary;
using messaging::SpokenCommand;

// Commands of the default modes that the phrases below run into, with their argument words.
SpeechVocabulary vocabulary() {
    return SpeechVocabulary{
        .commands =
            {
                SpokenCommand{.phrase = "click"},
                SpokenCommand{.phrase = "double click"},
                SpokenCommand{.phrase = "mouse up", .arguments = {ArgumentWords::Numbers}, .maxArguments = 1},
                SpokenCommand{.phrase = "scroll"},
                SpokenCommand{.phrase = "scroll down", .arguments = {ArgumentWords::Numbers}, .maxArguments = 1},
                SpokenCommand{.phrase = "stop"},
                SpokenCommand{.phrase = "stop scrolling"},
                SpokenCommand{.phrase = "type", .arguments = {ArgumentWords::FreeWords}, .maxArguments = 2},
                SpokenCommand{.phrase = "go to sleep"},
                SpokenCommand{.phrase = "mouse grid"},
                SpokenCommand{.phrase = "spot", .arguments = {ArgumentWords::Numbers}, .maxArguments = 1},
                SpokenCommand{.phrase = "commands only"},
                SpokenCommand{.phrase = "spacing off"},
                SpokenCommand{.phrase = "utterance spacing on"},
                SpokenCommand{.phrase = "utterance spacing off"},
                SpokenCommand{.phrase = "escape"},
                SpokenCommand{.phrase = "release shift"},
                SpokenCommand{.phrase = "release key", .arguments = {ArgumentWords::KeyNames}, .maxArguments = 1},
                SpokenCommand{.phrase = "go down", .arguments = {ArgumentWords::Numbers}, .maxArguments = 1},
                SpokenCommand{.phrase = "hang on", .arguments = {ArgumentWords::Numbers}, .maxArguments = 1},
                SpokenCommand{.phrase = "mode on", .arguments = {ArgumentWords::ModeNames}, .maxArguments = 100},
                SpokenCommand{.phrase = "go", .arguments = {ArgumentWords::Directions}, .maxArguments = 1},
            },
        .numberRoles = {.digits = {"one", "three", "five", "seven"}, .multipliers = {"hundred"}},
        .keyNames = {"f four", "control", "page down"},
        .modeNames = {"mouse guide", "spelling"},
        .completionWord = "halt",
        .freeWords = true,
    };
}

constexpr int complete = fittedQuietToEnd.complete;
constexpr int mayContinue = fittedQuietToEnd.mayContinue;

TEST(CommandEndsUtterance, AfterAsMuchQuietAsTheGrammarLeavesRoomFor) {
    struct Case {
        std::string partial;
        int quiet;
        bool ends;
    };
    const std::vector<Case> cases{
        // Phrases said in one breath that were cut at their dips, as the engine heard them there.
        {"mouse grid", 100, false},             // "mouse grid | spot seven"
        {"mouse grid", 300, false},
        {"utterance", 300, false},              // "utterance | spacing off": begins a phrase
        {"utterance spacing", 300, false},
        {"escape", 200, false},                 // "utterance" heard as a key while it was said
        {"spacing off", 250, false},            // the rest of it
        {"release shift", 300, false},          // "release key f four" heard at its first dip
        {"release key", 300, false},
        {"release key f", 300, false},
        {"go down", 300, false},                // "go down | three"
        // Once the quiet is long enough, the same words end their utterance.
        {"mouse grid", complete, true},
        {"mouse grid", complete - 1, false},
        {"commands only", complete, true},
        {"utterance spacing off", complete, true},
        {"go to sleep", complete, true},
        {"  Double   CLICK ", complete, true},  // the interpreter lowers and splits the same way
        {"click", complete, true},              // "double click" ends with it but does not begin with it
        // Commands whose arguments may go on wait longer, but not the whole gap.
        {"go down three", mayContinue, true},
        {"go down three", mayContinue - 1, false},
        {"go down", mayContinue, true},         // said without its count
        {"release key f four", mayContinue, true},
        {"mode on mouse guide", mayContinue, true},
        {"hang on five hundred", mayContinue, true},
        {"go left", mayContinue, true},
        // The completion word closes the arguments: nothing more can follow.
        {"hang on five hundred halt", complete, true},
        {"halt", 10'000, false},
        // Never before the gap.
        {"scroll", 10'000, false},              // begins "scroll down"
        {"stop", 10'000, false},                // begins "stop scrolling"
        {"go to", 10'000, false},               // the start of a phrase
        {"type hello", 10'000, false},          // free words end only at the gap
        {"type", 10'000, false},
        {"go down banana", 10'000, false},      // not an argument the command takes
        {"mouse grid seven", 10'000, false},    // an argument-free command with words after it
        {"hello there", 10'000, false},         // dictation
        {"click click", 10'000, false},         // two commands are not one
        {"", 10'000, false},
        {"   ", 10'000, false},
    };
    const SpeechVocabulary words = vocabulary();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.partial + " after " + std::to_string(c.quiet) + " ms");
        EXPECT_EQ(commandEndsUtterance(c.partial, words, c.quiet), c.ends);
    }
}

TEST(CommandEndsUtterance, TheQuietItNeedsFollowsTheDurationsGiven) {
    const QuietToEnd durations{.complete = 120, .mayContinue = 250};
    const SpeechVocabulary words = vocabulary();
    EXPECT_EQ(quietToEnd("double click", words, durations), 120);
    EXPECT_EQ(quietToEnd("spot seven", words, durations), 250);
    EXPECT_EQ(quietToEnd("spot seven halt", words, durations), 120);
    EXPECT_EQ(quietToEnd("stop", words, durations), std::nullopt);
}

TEST(CommandEndsUtterance, NothingEndsWithoutCommands) {
    EXPECT_FALSE(commandEndsUtterance("click", SpeechVocabulary{.freeWords = true}, 10'000));
}

TEST(CommandEndWatch, ReportsTheUtteranceAndBufferItsWordsWereHeardIn) {
    CommandEndWatch watch(true);
    watch.setVocabulary(vocabulary());
    ASSERT_TRUE(watch.wanted());
    EXPECT_EQ(watch.bufferFed(""), std::nullopt);
    EXPECT_EQ(watch.bufferFed("double"), std::nullopt);
    EXPECT_EQ(watch.bufferFed("double click"), (CommandHeard{.utterance = 0, .buffers = 3, .quietMilliseconds = complete}));
    EXPECT_EQ(watch.bufferFed("double click"), (CommandHeard{.utterance = 0, .buffers = 4, .quietMilliseconds = complete}));
    watch.utteranceEnded();
    EXPECT_EQ(watch.bufferFed("mouse"), std::nullopt);
    EXPECT_EQ(watch.bufferFed("mouse up"), (CommandHeard{.utterance = 1, .buffers = 2, .quietMilliseconds = mayContinue}));
    watch.utteranceEnded();
    watch.utteranceEnded();
    EXPECT_EQ(watch.bufferFed("stop scrolling"), (CommandHeard{.utterance = 3, .buffers = 1, .quietMilliseconds = complete}));
}

TEST(CommandEndWatch, SwitchedOffOrWithoutVocabularyItNeverReports) {
    struct Case {
        const char* name;
        bool enabled;
        bool withVocabulary;
    };
    for (const Case& c : {Case{"setting off", false, true}, Case{"no vocabulary yet", true, false}}) {
        SCOPED_TRACE(c.name);
        CommandEndWatch watch(c.enabled);
        if (c.withVocabulary) watch.setVocabulary(vocabulary());
        EXPECT_FALSE(watch.wanted());
        for (int i = 0; i < 3; ++i) EXPECT_EQ(watch.bufferFed("double click"), std::nullopt);
    }
}

}  // namespace
}  // namespace voxmere::recognizer
