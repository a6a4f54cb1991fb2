/*
 * Turns captured buffers into utterances for the recognizer. Each buffer enters process, which
 * compares its mean level with the threshold and then sends it, holds it back as lead-in for the
 * next speech, or closes the utterance. An utterance ends after the silence gap, at the buffer
 * limit, on a complete command, when the device is lost or when the recognizer's queue is
 * congested. The counts of buffers and end markers sent are shared by these paths, so that a
 * CommandHeard can be matched to the audio it judged.
 */
#include "microphone/segmenter.h"

#include <algorithm>
#include <cstdlib>

#include "log/log.h"

namespace voxmere::microphone {

using messaging::RecognizerRequest;
using messaging::UiRequest;

Segmenter::Segmenter(Environment& environment, settings::AudioDataFormatType format)
    : environment_(environment), format_(format) {}

int Segmenter::amplitude(std::span<const std::int16_t> buffer) {
    if (buffer.empty()) return 0;
    double sum = 0;
    for (std::int16_t sample : buffer) sum += std::abs(static_cast<int>(sample));
    return static_cast<int>(sum / static_cast<double>(buffer.size()));
}

int Segmenter::quietAtEnd(std::span<const std::int16_t> buffer, std::int16_t threshold) {
    constexpr auto piece = static_cast<std::size_t>(quietPieceLength);
    std::size_t quiet = 0;
    // Walks back from the last sample and stops at the first piece that is not quiet, so silence
    // before the final sound is not counted.
    while (quiet + piece <= buffer.size() &&
           static_cast<std::int16_t>(amplitude(buffer.subspan(buffer.size() - quiet - piece, piece))) < threshold) {
        quiet += piece;
    }
    // A last piece shorter than the others belongs to the quiet when the rest is quiet.
    const std::size_t rest = buffer.size() - quiet;
    if (rest < piece && static_cast<std::int16_t>(amplitude(buffer.first(rest))) < threshold) quiet = buffer.size();
    return static_cast<int>(quiet * 1000 / settings::AudioSampleRate);
}

void Segmenter::process(std::span<const std::int16_t> buffer) {
    const int level = amplitude(buffer);
    // Compared as a 16-bit value, like the threshold.
    const bool loud = static_cast<std::int16_t>(level) >= threshold_;
    const int quiet = quietAtEnd(buffer, threshold_);
    // Worked out the same way as quiet, so a wholly quiet buffer compares equal and adds to the
    // running total. Otherwise the total restarts: after 200 ms of quiet, a buffer with only its
    // last 30 ms quiet gives 30.
    const int duration = static_cast<int>(buffer.size()) * 1000 / settings::AudioSampleRate;
    // Held below a minute: longer quiet means nothing more, and the sum must not overflow.
    trailingQuiet_ = quiet == duration ? std::min(trailingQuiet_ + quiet, 60'000) : quiet;
    if (loud) {
        if (!haveSpeech_) {
            // The lead-in goes first, oldest buffer first, so that a soft start of the word, below
            // the threshold, still reaches the recognizer.
            for (const auto& previous : previousBuffers_) sendBuffer(previous);
            previousBuffers_.clear();
            haveSpeech_ = true;
        }
        silenceCount_ = 0;
        sendBuffer(buffer);
        environment_.updateAmplitude(level, true);
        if (sentBuffers_ >= settings::AudioMaxBuffers) {
            endSpeech();
            environment_.sendToUi(UiRequest{
                .Type = messaging::UiRequestType_UtteranceComplete,
                .Text = "\nWARNING: Microphone threshold may be set too low or there may be too "
                        "much noise."});
        }
        return;
    }
    if (haveSpeech_) {
        ++silenceCount_;
        // With a gap of 300 and 100 ms buffers, the first two quiet buffers are still sent; the
        // third ends the utterance and is kept as lead-in instead.
        if (silenceCount_ * bufferDuration < gap_) {
            // Judged on the recognizer's word for the buffers before this one: a quiet buffer adds
            // no words, only quiet.
            const bool commandEnds = commandComplete();
            sendBuffer(buffer);
            environment_.updateAmplitude(level, true);
            // The quiet buffer still goes with the command: the engine hears its last word end.
            if (commandEnds) endSpeech();
            return;
        }
        endSpeech();
        savePreviousBuffer(buffer);
        environment_.updateAmplitude(level, false);
        return;
    }
    // Run for its side effects: the congestion message and completing an open utterance.
    (void)checkForDelay();
    savePreviousBuffer(buffer);
    environment_.updateAmplitude(level, false);
}

void Segmenter::endSpeech() {
    haveSpeech_ = false;
    silenceCount_ = 0;
    sendBuffer({});
}

void Segmenter::deviceLost() {
    if (haveSpeech_) endSpeech();
    previousBuffers_.clear();
    commandHeard_.reset();
}

void Segmenter::commandHeard(const messaging::CommandHeard& heard) {
    commandHeard_ = heard;
    if (haveSpeech_ && commandComplete()) endSpeech();
}

bool Segmenter::commandComplete() const {
    // A word for utterance 4 and 12 buffers holds only while exactly 4 markers and 12 buffers have
    // been sent; a thirteenth buffer makes it stale, since it may carry more speech.
    return commandHeard_ && commandHeard_->utterance == endMarkers_ && commandHeard_->buffers == sentBuffers_ &&
           trailingQuiet_ >= commandHeard_->quietMilliseconds;
}

void Segmenter::sendEndMarker() {
    environment_.sendToRecognizer(RecognizerRequest{.Type = format_ == settings::AudioDataFormatFloat32
                                                                ? messaging::RecognizerRequestType_BufferFloat32
                                                                : messaging::RecognizerRequestType_Buffer});
    ++endMarkers_;
    sentBuffers_ = 0;
}

void Segmenter::sendBuffer(std::span<const std::int16_t> buffer) {
    if (checkForDelay()) return;
    if (buffer.empty()) {
        if (sentBuffers_ <= 0) return;
        log::Info("Microphone: completing utterance of {} buffers", sentBuffers_);
        sendEndMarker();
        return;
    }
    RecognizerRequest request;
    if (format_ == settings::AudioDataFormatFloat32) {
        request.Type = messaging::RecognizerRequestType_BufferFloat32;
        request.BufferFloat32.resize(buffer.size());
        for (std::size_t i = 0; i < buffer.size(); ++i) {
            // Scales to the range from -1 up to just below 1: -16384 becomes -0.5.
            request.BufferFloat32[i] = static_cast<float>(buffer[i]) / 32768.0f;
        }
    } else {
        request.Type = messaging::RecognizerRequestType_Buffer;
        request.Buffer.resize(buffer.size() * 2);
        for (std::size_t i = 0; i < buffer.size(); ++i) {
            // Unsigned, so that the shift yields the plain high byte. The low byte goes first: -2
            // is 0xfffe and is stored as fe, ff.
            const auto sample = static_cast<std::uint16_t>(buffer[i]);
            request.Buffer[2 * i] = static_cast<std::uint8_t>(sample & 0xff);
            request.Buffer[2 * i + 1] = static_cast<std::uint8_t>(sample >> 8);
        }
    }
    environment_.sendToRecognizer(std::move(request));
    ++sentBuffers_;
}

bool Segmenter::checkForDelay() {
    if (environment_.recognizerQueueLength() < congestedQueueLength) {
        recognizerDelays_ = 0;
        return false;
    }
    // Reports on refusals 0, 10, 20 and so on, not on each one; with 100 ms buffers the texts say
    // 0.0, 1.0 and 2.0 seconds.
    if (recognizerDelays_ % 10 == 0) {
        const double seconds = static_cast<double>(bufferDuration * recognizerDelays_) / 1000.0;
        environment_.sendToUi(UiRequest{
            .Type = messaging::UiRequestType_UtteranceComplete,
            .Text = fmt::format("\nERROR: Recognizer delayed {:.1f} seconds, temporarily "
                                "ignoring microphone input",
                                seconds)});
    }
    ++recognizerDelays_;
    // Calls sendEndMarker directly, because sendBuffer would come back here. The marker zeroes
    // sentBuffers_, so later refusals send no more, and haveSpeech_ stays as it was, so speech can
    // resume as a new utterance.
    if (sentBuffers_ > 0) {
        log::Info("Microphone: completing utterance while delayed");
        sendEndMarker();
    }
    return true;
}

void Segmenter::savePreviousBuffer(std::span<const std::int16_t> buffer) {
    previousBuffers_.emplace_back(buffer.begin(), buffer.end());
    // A gap of 300 with 100 ms buffers keeps three; a gap shorter than one buffer keeps none.
    const int keep = gap_ / bufferDuration;
    if (static_cast<int>(previousBuffers_.size()) > keep) previousBuffers_.pop_front();
}

}  // namespace voxmere::microphone
