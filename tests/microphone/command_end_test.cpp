// Utterances that end early because their words are one complete command followed by enough
// quiet: the segmenter with the recognizer's real decision between its buffers, as the microphone
// and recognizer tasks pass it along. The durations here are short ones of the tests' own, so that
// the cases show how the quiet is counted; the history must never show a command cut off from its
// own arguments.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buffers.h"
#include "microphone/segmenter.h"
#include "recognizer/command_end.h"
#include "recording_environment.h"

namespace voxmere::microphone {
namespace {

using messaging::ArgumentWords;
using messaging::CommandHeard;
using messaging::SpeechVocabulary;
using messaging::SpokenCommand;
using testing::buffer;
using testing::RecordingEnvironment;

constexpr int threshold = 100;

SpeechVocabulary vocabulary() {
    return SpeechVocabulary{
        .commands =
            {
                SpokenCommand{.phrase = "double click"},
                SpokenCommand{.phrase = "mouse up", .arguments = {ArgumentWords::Numbers}, .maxArguments = 1},
                SpokenCommand{.phrase = "stop"},
                SpokenCommand{.phrase = "stop scrolling"},
            },
        .numberRoles = {.digits = {"five"}},
        .freeWords = true,
    };
}

// Half a buffer of quiet for a command that nothing can follow, two and a half for one whose
// arguments may go on.
constexpr recognizer::QuietToEnd durations{.complete = 50, .mayContinue = 250};
// The quiet end of a buffer that is enough for a command that nothing can follow.
constexpr int quietTailLength = settings::AudioSampleRate * durations.complete / 1000;

// One captured buffer and what the engine has heard once it took that buffer; `quietFrom` as for
// buffer().
struct Step {
    int amplitude;
    std::string heardSoFar;
    int quietFrom = bufferLength;
};

// The microphone's segmenter and a streaming recognizer's watch, passing what each sends.
class Chain {
public:
    explicit Chain(bool enabled) : segmenter_(environment_, settings::AudioDataFormatInt16), watch_(enabled, durations) {
        segmenter_.setThreshold(threshold);
        segmenter_.setGap(500);
        watch_.setVocabulary(vocabulary());
    }

    // The recognizer traffic as text: each buffer by its amplitude, "|" for an end marker.
    std::string run(const std::vector<Step>& steps) {
        std::string out;
        for (const Step& step : steps) {
            segmenter_.process(buffer(step.amplitude, step.quietFrom));
            for (; taken_ < environment_.recognizer.size(); ++taken_) {
                const auto& request = environment_.recognizer[taken_];
                if (!out.empty()) out += ' ';
                if (request.Buffer.empty()) {
                    out += '|';
                    watch_.utteranceEnded();
                    continue;
                }
                out += std::to_string(static_cast<std::int16_t>(request.Buffer[0] | (request.Buffer[1] << 8)));
                // The recognizer answers before the microphone's next read ends.
                if (auto heard = watch_.bufferFed(step.heardSoFar)) segmenter_.commandHeard(*heard);
            }
        }
        return out;
    }

private:
    RecordingEnvironment environment_;
    Segmenter segmenter_;
    recognizer::CommandEndWatch watch_;
    std::size_t taken_ = 0;
};

TEST(CommandEnd, EndsOnceTheQuietAfterTheWordsIsLongEnough) {
    struct Case {
        const char* name;
        bool enabled;
        std::vector<Step> steps;
        std::string traffic;
    };
    const std::vector<Case> cases{
        {"argument-free command ends with its first quiet buffer; the rest of the gap is the next pre-roll",
         true,
         {{1, ""}, {200, "double"}, {201, "double click"}, {2, "double click"}, {3, ""}, {4, ""}, {202, "stop"}},
         "1 200 201 2 | 3 4 202"},
        {"command with arguments waits the longer quiet after them",
         true,
         {{200, "mouse"}, {201, "mouse up"}, {1, "mouse up"}, {202, "mouse up five"}, {2, "mouse up five"},
          {3, "mouse up five"}, {4, "mouse up five"}, {5, ""}, {6, ""}},
         "200 201 1 202 2 3 4 |"},
        {"command with arguments said alone ends after the longer quiet too",
         true,
         {{200, "mouse"}, {201, "mouse up"}, {1, "mouse up"}, {2, "mouse up"}, {3, "mouse up"}, {4, "mouse up"},
          {5, "mouse up"}},
         "200 201 1 2 3 |"},
        {"the quiet end of the last loud buffer counts with the quiet buffers after it",
         true,
         {{200, "mouse"}, {201, "mouse up five", bufferLength - quietTailLength}, {1, "mouse up five"},
          {2, "mouse up five"}, {3, "mouse up five"}},
         "200 201 1 2 |"},
        {"a dip shorter than the quiet asked for is no end",
         true,
         {{200, "mouse"}, {201, "mouse up"}, {1, "mouse up"}, {2, "mouse up"}, {202, "mouse up five"},
          {3, "mouse up five"}, {4, "mouse up five"}, {5, "mouse up five"}},
         "200 201 1 2 202 3 4 5 |"},
        {"the start of a longer phrase waits",
         true,
         {{200, "stop"}, {1, "stop"}, {201, "stop scrolling"}, {2, "stop scrolling"}, {3, ""}},
         "200 1 201 2 |"},
        {"dictation waits",
         true,
         {{200, "hello"}, {1, "hello"}, {2, "hello"}, {3, "hello"}, {4, "hello"}, {5, "hello"}},
         "200 1 2 3 4 |"},
        {"switched off, a command waits the gap",
         false,
         {{200, "double"}, {201, "double click"}, {1, "double click"}, {2, ""}, {3, ""}, {4, ""}, {5, ""}},
         "200 201 1 2 3 4 |"},
        {"a second command in the next utterance ends early too",
         true,
         {{200, "double click"}, {1, ""}, {2, ""}, {201, "stop scrolling"}, {3, ""}, {4, ""}},
         "200 1 | 2 201 3 |"},
        {"a command whose buffer ends quietly ends with that buffer",
         true,
         {{200, "double"}, {201, "double click", bufferLength - quietTailLength}, {2, ""}, {202, "stop"}},
         "200 201 | 2 202"},
        {"a buffer whose end is too short a quiet to count waits for a quiet one",
         true,
         {{200, "double"}, {201, "double click", bufferLength - quietTailLength / 4}, {2, "double click"}, {3, ""}},
         "200 201 2 |"},
        {"a command with arguments whose buffer ends quietly still waits for them",
         true,
         {{200, "mouse"}, {201, "mouse up", bufferLength - quietTailLength}, {202, "mouse up five"}, {2, ""}, {3, ""},
          {4, ""}, {5, ""}, {6, ""}},
         "200 201 202 2 3 4 5 |"},
        {"the start of a longer phrase whose buffer ends quietly waits",
         true,
         {{200, "stop", bufferLength - quietTailLength}, {201, "stop scrolling"}, {2, "stop scrolling"}, {3, ""}},
         "200 201 2 |"},
        {"switched off, a buffer that ends quietly changes nothing",
         false,
         {{200, "double"}, {201, "double click", bufferLength - quietTailLength}, {1, ""}, {2, ""}, {3, ""}, {4, ""},
          {5, ""}},
         "200 201 1 2 3 4 |"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chain chain(c.enabled);
        EXPECT_EQ(chain.run(c.steps), c.traffic);
    }
}

TEST(CommandEnd, AWordThatDoesNotCoverEveryBufferSentIsNotEnough) {
    struct Case {
        const char* name;
        CommandHeard heard;
        std::string traffic;
    };
    // Two utterances went before; the third has sent three buffers (one of pre-roll) when the
    // first quiet one comes.
    const std::vector<Case> cases{
        {"covers every buffer", {.utterance = 2, .buffers = 3, .quietMilliseconds = 100}, "1 200 201 1 |"},
        {"asks for more quiet", {.utterance = 2, .buffers = 3, .quietMilliseconds = 200}, "1 200 201 1 2 3 4 |"},
        {"heard before the last buffer", {.utterance = 2, .buffers = 2, .quietMilliseconds = 100}, "1 200 201 1 2 3 4 |"},
        {"from an earlier utterance", {.utterance = 1, .buffers = 3, .quietMilliseconds = 100}, "1 200 201 1 2 3 4 |"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingEnvironment environment;
        Segmenter segmenter(environment, settings::AudioDataFormatInt16);
        segmenter.setThreshold(threshold);
        segmenter.setGap(500);
        for (int value : {300, 1, 1, 1, 1, 1, 301, 1, 1, 1, 1, 1}) segmenter.process(buffer(value));
        environment.recognizer.clear();
        for (int value : {200, 201}) segmenter.process(buffer(value));
        segmenter.commandHeard(c.heard);
        for (int value : {1, 2, 3, 4, 5}) segmenter.process(buffer(value));
        std::string out;
        for (const auto& request : environment.recognizer) {
            if (!out.empty()) out += ' ';
            out += request.Buffer.empty()
                       ? std::string("|")
                       : std::to_string(static_cast<std::int16_t>(request.Buffer[0] | (request.Buffer[1] << 8)));
        }
        EXPECT_EQ(out, c.traffic);
    }
}

}  // namespace
}  // namespace voxmere::microphone
