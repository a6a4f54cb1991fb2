/*
 * Chooses one transcript from a recognizer's alternatives and sends it on, and provides the steps
 * that back-end tasks share. A task is launched, reports readiness or a failed start, and then
 * serves requests until it is told to quit. Biases arrive through that same loop, while select
 * applies them to each set of responses. Selection's mutex guards the biases, their matcher and
 * the start time, and keeps utterance numbers in step with the messages that carry them.
 */
#include "recognizer/recognizer.h"

#include <chrono>
#include <thread>

#include "log/log.h"
#include "messaging/bus.h"
#include "recognizer/bias_matcher.h"
#include "settings/settings_data.h"

namespace voxmere::recognizer {

void Selection::setBiases(messaging::BiasList biases) {
    // Compiled (and the old matcher freed) outside the lock: a selection need not wait for it.
    BiasMatcher matcher(biases);
    std::lock_guard lock(mutex_);
    // Swapped together under one lock, because the matcher's positions are indexes into this list.
    biases_.swap(biases);
    std::swap(biasMatcher_, matcher);
}

void Selection::setResponseStart(messaging::Clock::time_point when) {
    std::lock_guard lock(mutex_);
    responseStart_ = when;
}

// The number is taken and sent under the lock that select also holds, so messages from both go out
// in number order.
void Selection::numbered(messaging::Bus& bus, const std::function<void(int number)>& send) {
    std::lock_guard lock(mutex_);
    send(bus.utterances.next());
}

// Changes the caller's list: overlong texts are removed and confidences are scaled in place.
void Selection::select(messaging::Bus& bus, std::vector<response>& responses, double minConfidence) {
    // Refused before anything else reads them: not weighed, not logged in full.
    std::erase_if(responses, [](const response& candidate) {
        if (candidate.text.size() <= MaxTranscriptBytes) return false;
        log::Info("Recognizer: transcript refused: {} bytes, longer than {} bytes", candidate.text.size(),
                  MaxTranscriptBytes);
        return true;
    });
    if (responses.empty()) {
        log::Info("Recognizer: no transcript received");
        return;
    }
    std::lock_guard lock(mutex_);

    std::string unbiased;
    std::string biasApplied;
    std::string biased;
    const response* best = nullptr;
    double bestConfidence = 0.0;
    for (response& candidate : responses) {
        fmt::format_to(std::back_inserter(unbiased), "{:10.4f} | {}\n", candidate.confidence,
                       log::quote(candidate.text));
        // Factors multiply: 0.5 with matching biases of 2 and 1.5 becomes 1.5. With 0.9 for an
        // unmatched rival, the biased text wins.
        for (std::size_t position : biasMatcher_.matching(candidate.text)) {
            const auto& bias = biases_[position];
            candidate.confidence *= bias->Factor;
            fmt::format_to(std::back_inserter(biasApplied), "{:10.4f} | {} matches {}\n",
                           bias->Factor, log::quote(candidate.text),
                           log::backQuote(bias->Expression));
        }
        fmt::format_to(std::back_inserter(biased), "{:10.4f} | {}\n", candidate.confidence,
                       log::quote(candidate.text));
        // Ties keep the earlier alternative; nothing at or below zero is ever chosen.
        if (candidate.confidence > bestConfidence) {
            best = &candidate;
            bestConfidence = candidate.confidence;
        }
    }
    log::Info("\nUNBIASED RECOGNITION RESULTS:\nConfidence | Utterance\n{}", unbiased);
    if (!biasApplied.empty()) {
        log::Info(
            "BIAS APPLIED:\nBiasFactor | Utterance matches expression\n{}\nBIASED RECOGNITION "
            "RESULTS:\nConfidence | Utterance\n{}",
            biasApplied, biased);
    }
    // best is null when no confidence is above zero, for example after a factor of 0. An empty
    // text that scores highest also ends the selection, even if a lower one has words.
    if (best == nullptr || best->text.empty()) {
        log::Info("Recognizer: empty transcript");
        return;
    }
    // Compared after biasing, and the minimum itself is not enough: 0.5 against a minimum of 0.5
    // is dropped.
    if (minConfidence >= bestConfidence) {
        log::Info("Recognizer: no transcript above minimum confidence");
        return;
    }
    // Taken only now, so that rejected results use up no number.
    const int number = bus.utterances.next();
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  messaging::Clock::now() - responseStart_)
                                  .count();
    // Sent before the interpreter gets the utterance, so that whatever it causes comes after this
    // line.
    bus.UiChannel.send(messaging::UiRequest{
        .Type = messaging::UiRequestType_UtteranceInfo,
        .Text = fmt::format("\n{}. Recognizer ({}ms): {} -> ", number, milliseconds,
                            log::quote(best->text)),
        .UtteranceNumber = number});
    bus.InterpreterChannel.send(messaging::InterpreterRequest{
        .Type = messaging::InterpreterRequestType_Utterance, .Utterance = best->text, .UtteranceNumber = number});
}

namespace task {

void sendReadiness(messaging::Bus& bus, const std::string& readyText) {
    bus.UiChannel.send(messaging::UiRequest{
        .Type = messaging::UiRequestType_UtteranceComplete, .Text = readyText});
    bus.MicrophoneChannel.send(
        messaging::MicrophoneRequest{.Type = messaging::MicrophoneRequestType_MicrophoneOn});
    bus.UiChannel.send(messaging::UiRequest{.Type = messaging::UiRequestType_MicrophoneOn});
}

void waitForQuit(messaging::Bus& bus) { bus.RecognizerQuitChannel.receive(); }

// Reports the error, then keeps the task alive until the quit signal comes. The signal is used up
// here, so the caller must return and not wait for it again.
void failStart(messaging::Bus& bus, const Error& error) {
    bus.MasterChannel.send(
        messaging::MasterRequest{.Type = messaging::MasterRequestType_StartFailure, .Text = error.message()});
    waitForQuit(bus);
}

// Handlers run on the calling thread, one at a time, so a slow handleBuffer delays bias updates
// and the quit signal alike. A back end that blocks in a call can pass quitHeard as a second way
// to end the loop.
void serveRequests(messaging::Bus& bus, Selection& selection, messaging::RecognizerRequestType dataType,
                   const std::function<void(messaging::RecognizerRequest&)>& handleBuffer,
                   const std::function<void(const messaging::SpeechVocabulary&)>& handleVocabulary,
                   messaging::Channel<bool>* quitHeard) {
    bool quit = false;
    messaging::Select select;
    select
        .on(bus.RecognizerChannel,
            [&](messaging::RecognizerRequest request) {
                // Audio in a format other than dataType matches no branch and is ignored, as is a
                // vocabulary without a handler.
                if (request.Type == dataType) {
                    handleBuffer(request);
                } else if (request.Type == messaging::RecognizerRequestType_BiasUpdate) {
                    selection.setBiases(std::move(request.ActiveBiases));
                } else if (request.Type == messaging::RecognizerRequestType_VocabularyUpdate && handleVocabulary &&
                           request.ActiveVocabulary) {
                    handleVocabulary(*request.ActiveVocabulary);
                }
            })
        .on(bus.RecognizerQuitChannel, [&](bool) { quit = true; });
    if (quitHeard) select.on(*quitHeard, [&](bool) { quit = true; });
    while (!quit) select.wait();
    log::Verbose("Recognizer: received quit signal");
}

void launch(messaging::WaitGroup& waitGroup, std::function<void()> body) {
    // Counted before the thread starts, or a wait could find nothing running and return too early.
    waitGroup.add(1);
    // The thread is detached, so the wait group is the only sign of its end and must outlive it.
    // An exception that leaves body would terminate the program.
    std::thread([&waitGroup, body = std::move(body)]() mutable {
        body();
        // Whatever the body holds is released before the supervisor hears that it ended.
        body = nullptr;
        waitGroup.done();
    }).detach();
}

}  // namespace task

}  // namespace voxmere::recognizer
