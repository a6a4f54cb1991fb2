#pragma once
// What every recognizer back end shares: the Recognizer interface, the task shape with its
// readiness sequence, the active biases, and the selection of one alternative, which goes to the
// history and to the interpreter.

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "messaging/bus.h"
#include "messaging/channel.h"
#include "messaging/requests.h"
#include "messaging/wait_group.h"
#include "recognizer/bias_matcher.h"

namespace voxmere::recognizer {

class Recognizer {
public:
    virtual ~Recognizer() = default;
    // Launches the back end's task on the bus, which owns everything else it needs; the object
    // may be dropped once this returns.
    virtual void Start(messaging::Bus& bus, messaging::WaitGroup& waitGroup) = 0;
};

// One recognition alternative.
struct response {
    // The back end's score; the biases change it in place.
    double confidence = 0;
    std::string text;
};

// The longest transcript handed on, as for phrases from voxmere-mimic: far more than 30 seconds
// of speech give, while a longer one (a faulty engine, a misbehaving service) would be typed for
// minutes.
inline constexpr std::size_t MaxTranscriptBytes = 4096;

// What one back end's task chooses by: the active biases and when the engine started on the
// current utterance. A back end may select on another thread than the one that serves its
// requests, so the state is behind one lock.
class Selection {
public:
    // Replaces the active biases (a BiasUpdate request).
    void setBiases(messaging::BiasList biases);
    // Marks when the back end started waiting for its engine; selection reports the time since.
    void setResponseStart(messaging::Clock::time_point when = messaging::Clock::now());

    // Alternatives longer than MaxTranscriptBytes are refused with a warning line. Weighs the
    // rest with the active biases, logs the tables, and hands the best one above minConfidence to
    // the history, numbered by the bus's utterance counter, and the interpreter.
    void select(messaging::Bus& bus, std::vector<response>& responses, double minConfidence);

    // Runs send with the next utterance number, numbered in the same order as the selections, so
    // that the history receives the numbers in order.
    void numbered(messaging::Bus& bus, const std::function<void(int number)>& send);

private:
    std::mutex mutex_;
    messaging::BiasList biases_;
    // The biases compiled together, rebuilt whenever they change.
    BiasMatcher biasMatcher_;
    messaging::Clock::time_point responseStart_ = messaging::Clock::now();
};

// The steps every back end's task shares.
namespace task {

// Tells the history that the engine is ready and switches the microphone on.
void sendReadiness(messaging::Bus& bus, const std::string& readyText);

// After a fatal start failure: waits for the supervisor's quit signal.
void waitForQuit(messaging::Bus& bus);

// The engine could not start: tells the supervisor, which shows the error and keeps the program
// up with the microphone off, and waits for the quit signal.
void failStart(messaging::Bus& bus, const Error& error);

// Serves RecognizerChannel until the quit signal: requests of dataType go to handleBuffer (an
// empty one marks the end of an utterance), BiasUpdate replaces the selection's biases, VocabularyUpdate goes
// to handleVocabulary where the back end has one, the rest is ignored. A back end whose QuitWatch
// may take the quit signal passes the watch's quitHeard channel, on which the loop ends as well.
void serveRequests(messaging::Bus& bus, Selection& selection, messaging::RecognizerRequestType dataType,
                   const std::function<void(messaging::RecognizerRequest&)>& handleBuffer,
                   const std::function<void(const messaging::SpeechVocabulary&)>& handleVocabulary = {},
                   messaging::Channel<bool>* quitHeard = nullptr);

// Runs body on a new task that the wait group counts.
void launch(messaging::WaitGroup& waitGroup, std::function<void()> body);

}  // namespace task

}  // namespace voxmere::recognizer
