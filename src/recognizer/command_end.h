#pragma once
// When the words heard so far in an utterance may end it before the whole utterance gap: one rule
// that says how long the quiet after them must last, given whether what they say could still go
// on. The recognizer back ends that stream ask after each buffer and tell the microphone, which
// measures the quiet and owns the cut.

#include <cstdint>
#include <optional>
#include <string_view>

#include "messaging/bus.h"
#include "messaging/vocabulary.h"

namespace voxmere::recognizer {

// Milliseconds of quiet after a complete parse before it ends the utterance.
struct QuietToEnd {
    // An active command that takes nothing after it and begins no longer active phrase (or a
    // command whose arguments were closed by the completion word): nothing in the grammar can
    // follow, so only a pause inside the phrase it was misheard from could.
    int complete = 0;
    // A command whose arguments may go on (more number words, another key name, a command said
    // without the arguments it can take): the speaker may be between two words of it.
    int mayContinue = 0;

    bool operator==(const QuietToEnd&) const = default;
};

// Fitted on the spoken corpus of bench/speech_end_corpus.cpp (flite and espeak-ng voices, pauses
// of 0 to 350 ms between words, three rooms): the shortest pair that split no phrase of any voice.
// Fitted on three voices, the pair came out at most 50 ms shorter and then split one or two of the
// held-out voice's 96 utterances, so there is no room to go lower. The trade-off between splits
// and time to action is in bench/README.md.
inline constexpr QuietToEnd fittedQuietToEnd{.complete = 450, .mayContinue = 500};

// The quiet the engine's partial transcript (words separated by white space) needs before it ends
// the utterance; none when it must wait the whole gap: not one command, the start of a longer
// active phrase, or free words.
std::optional<int> quietToEnd(std::string_view partial, const messaging::SpeechVocabulary& vocabulary,
                              QuietToEnd durations = fittedQuietToEnd);

// The decision itself: whether these words, followed by this much quiet, end the utterance.
bool commandEndsUtterance(std::string_view partial, const messaging::SpeechVocabulary& vocabulary,
                          int quietMilliseconds, QuietToEnd durations = fittedQuietToEnd);

// A back end's bookkeeping: which utterance and buffer a partial transcript belongs to, and the
// vocabulary the interpreter published last. Switched off, it never reports a command.
class CommandEndWatch {
public:
    explicit CommandEndWatch(bool enabled, QuietToEnd durations = fittedQuietToEnd)
        : enabled_(enabled), durations_(durations) {}

    // Whether the back end need ask its engine for partial transcripts at all.
    bool wanted() const { return enabled_ && vocabulary_ != nullptr; }
    void setVocabulary(const messaging::SpeechVocabulary& vocabulary);

    // Called for every audio buffer of the utterance, once it was fed; partial is the engine's
    // transcript so far (ignored unless wanted()). Answers what to tell the microphone, if
    // anything.
    std::optional<messaging::CommandHeard> bufferFed(std::string_view partial);
    // Called for every end-of-utterance marker.
    void utteranceEnded();

private:
    bool enabled_;
    QuietToEnd durations_;
    std::shared_ptr<const messaging::SpeechVocabulary> vocabulary_;
    std::int64_t utterance_ = 0;
    std::int64_t buffers_ = 0;
};

}  // namespace voxmere::recognizer
