#pragma once
// What every recognizer back end shares: the Recognizer interface, the task shape with its
// readiness sequence, the active biases, and the selection of one alternative, which goes to the
// history and to the interpreter.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "messaging/bus.h"
#include "messaging/channel.h"
#include "messaging/requests.h"
#include "messaging/wait_group.h"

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

// Alternatives longer than MaxTranscriptBytes are refused with a warning line. Weighs the rest
// with the active biases, logs the tables, and hands the best one above
// minConfidence to the history, numbered by the bus's utterance counter, and the interpreter.
void selectResponse(messaging::Bus& bus, std::vector<response>& responses, double minConfidence);

// Replaces the active biases (a BiasUpdate request).
void setBiases(messaging::BiasList biases);
// Marks when the back end started waiting for its engine; selection reports the time since.
void setResponseStart(messaging::Clock::time_point when = messaging::Clock::now());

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
// empty one marks the end of an utterance), BiasUpdate replaces the biases, VocabularyUpdate goes
// to handleVocabulary where the back end has one, the rest is ignored. A back end whose QuitWatch
// may take the quit signal passes the watch's quitHeard channel, on which the loop ends as well.
void serveRequests(messaging::Bus& bus, messaging::RecognizerRequestType dataType,
                   const std::function<void(messaging::RecognizerRequest&)>& handleBuffer,
                   const std::function<void(const messaging::SpeechVocabulary&)>& handleVocabulary = {},
                   messaging::Channel<bool>* quitHeard = nullptr);

// Runs body on a new task that the wait group counts.
void launch(messaging::WaitGroup& waitGroup, std::function<void()> body);

}  // namespace task

}  // namespace voxmere::recognizer
