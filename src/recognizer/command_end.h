#pragma once
// Whether the words heard so far in an utterance may end it early: they are exactly one active
// command that takes no spoken arguments and is not the start of any longer active phrase. The
// recognizer back ends that stream ask after each buffer and tell the microphone, which owns the
// cut.

#include <cstdint>
#include <optional>
#include <string_view>

#include "messaging/bus.h"
#include "messaging/vocabulary.h"

namespace voxmere::recognizer {

// The decision itself, on the engine's partial transcript (words separated by white space).
bool commandEndsUtterance(std::string_view partial, const messaging::SpeechVocabulary& vocabulary);

// A back end's bookkeeping: which utterance and buffer a partial transcript belongs to, and the
// vocabulary the interpreter published last. Switched off, it never reports a command.
class CommandEndWatch {
public:
    explicit CommandEndWatch(bool enabled) : enabled_(enabled) {}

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
    std::shared_ptr<const messaging::SpeechVocabulary> vocabulary_;
    std::int64_t utterance_ = 0;
    std::int64_t buffers_ = 0;
};

}  // namespace voxmere::recognizer
