#pragma once
// Cuts the stream of 100 ms buffers into utterances by amplitude threshold and silence gap, and
// sends each utterance's buffers, then an end marker, to the recognizer.

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "messaging/bus.h"
#include "microphone/environment.h"
#include "settings/settings.h"

namespace voxmere::microphone {

// Milliseconds of audio in one buffer.
inline constexpr int bufferDuration = 1000 / settings::AudioBuffersPerSecond;
// Samples in one buffer, rounded to the nearest integer.
inline constexpr int bufferLength =
    (settings::AudioSampleRate * bufferDuration + 500) / 1000;

// The recognizer counts as delayed once this many requests wait for it.
inline constexpr std::size_t congestedQueueLength = 99;

// The quiet after the words is measured in pieces this long: finer than a buffer, so that the
// part of the last loud buffer after the speech counts.
inline constexpr int quietPieceDuration = 10;
// The same piece in samples.
inline constexpr int quietPieceLength = settings::AudioSampleRate * quietPieceDuration / 1000;

class Segmenter {
public:
    Segmenter(Environment& environment, settings::AudioDataFormatType format);

    void setThreshold(std::int64_t threshold) { threshold_ = static_cast<std::int16_t>(threshold); }
    void setGap(std::int64_t gapMilliseconds) { gap_ = static_cast<int>(gapMilliseconds); }
    std::int16_t threshold() const { return threshold_; }
    int gap() const { return gap_; }

    // One captured buffer: measures it, reports the level and sends what belongs to an
    // utterance.
    void process(std::span<const std::int16_t> buffer);

    // The recognizer's newest word that the words heard so far are one complete command; it
    // counts only while it covers every buffer sent in the utterance in progress. When the quiet
    // after the speech is already as long as the word asks, the utterance ends at once.
    void commandHeard(const messaging::CommandHeard& heard);

    // The device was lost: the utterance it cut off ends now with what was sent of it, and the
    // quiet buffers kept from before the loss are dropped, so that nothing heard before the loss
    // joins what is heard after it.
    void deviceLost();
    // The mean absolute sample value, truncated.
    static int amplitude(std::span<const std::int16_t> buffer);
    // The milliseconds of quiet at the end of the buffer, in whole pieces; all of it when every
    // piece is quiet.
    static int quietAtEnd(std::span<const std::int16_t> buffer, std::int16_t threshold);

    bool haveSpeech() const { return haveSpeech_; }
    int sentBuffers() const { return sentBuffers_; }
    std::size_t previousBufferCount() const { return previousBuffers_.size(); }

private:
    // With an empty buffer: the end-of-utterance marker.
    void sendBuffer(std::span<const std::int16_t> buffer);
    // The speech is over: the utterance ends (its marker goes out unless nothing was sent).
    void endSpeech();
    // The end-of-utterance marker, counted; the next buffer starts a new utterance.
    void sendEndMarker();
    bool checkForDelay();
    // The utterance in progress is one complete command, heard in every buffer sent so far, and
    // followed by as much quiet as it needs.
    bool commandComplete() const;
    void savePreviousBuffer(std::span<const std::int16_t> buffer);

    Environment& environment_;
    const settings::AudioDataFormatType format_;
    std::int16_t threshold_ = 0;
    int gap_ = 0;
    bool haveSpeech_ = false;
    int silenceCount_ = 0;
    // Milliseconds at the end of the audio read so far below the threshold, counted in pieces.
    int trailingQuiet_ = 0;
    std::deque<std::vector<std::int16_t>> previousBuffers_;
    int sentBuffers_ = 0;
    int recognizerDelays_ = 0;
    // End-of-utterance markers sent so far: the recognizer counts them too, which ties its word
    // to an utterance.
    std::int64_t endMarkers_ = 0;
    std::optional<messaging::CommandHeard> commandHeard_;
};

}  // namespace voxmere::microphone
