// Which partial transcripts end an utterance early: exactly one active command that takes no
// spoken arguments and begins no longer active phrase; and how a back end's watch ties its word
// to the utterance and buffer the microphone counts.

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
            },
        .numberRoles = {.digits = {"one", "five"}},
        .freeWords = true,
    };
}

TEST(CommandEndsUtterance, OnlyAnArgumentFreeCommandThatBeginsNoLongerPhrase) {
    struct Case {
        std::string partial;
        bool ends;
    };
    const std::vector<Case> cases{
        {"double click", true},         // argument-free
        {"go to sleep", true},          // several words
        {"  Double   CLICK ", true},    // the interpreter lowers and splits the same way
        {"mouse up", false},            // takes a number
        {"mouse up five", false},       // a command with its argument is no single command
        {"type", false},                // takes free words
        {"click", true},                // "double click" ends with it but does not begin with it
        {"scroll", false},              // begins "scroll down"
        {"stop", false},                // begins "stop scrolling"
        {"stop scrolling", true},
        {"go to", false},               // the start of a phrase
        {"hello there", false},         // dictation
        {"click click", false},         // two commands are not one
        {"", false},
        {"   ", false},
    };
    const SpeechVocabulary words = vocabulary();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.partial);
        EXPECT_EQ(commandEndsUtterance(c.partial, words), c.ends);
    }
}

TEST(CommandEndsUtterance, NothingEndsWithoutCommands) {
    EXPECT_FALSE(commandEndsUtterance("click", SpeechVocabulary{.freeWords = true}));
}

TEST(CommandEndWatch, ReportsTheUtteranceAndBufferItsWordsWereHeardIn) {
    CommandEndWatch watch(true);
    watch.setVocabulary(vocabulary());
    ASSERT_TRUE(watch.wanted());
    EXPECT_EQ(watch.bufferFed(""), std::nullopt);
    EXPECT_EQ(watch.bufferFed("double"), std::nullopt);
    EXPECT_EQ(watch.bufferFed("double click"), (CommandHeard{.utterance = 0, .buffers = 3}));
    EXPECT_EQ(watch.bufferFed("double click"), (CommandHeard{.utterance = 0, .buffers = 4}));
    watch.utteranceEnded();
    EXPECT_EQ(watch.bufferFed("mouse up"), std::nullopt);
    watch.utteranceEnded();
    watch.utteranceEnded();
    EXPECT_EQ(watch.bufferFed("stop scrolling"), (CommandHeard{.utterance = 3, .buffers = 1}));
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
