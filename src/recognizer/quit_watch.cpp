/*
 * Runs a thread that waits for the quit signal, a stop request or a deadline, and cancels the
 * task's blocking call on the first or last of these. Other threads reach it through one-place
 * channels and read the outcome from atomic flags.
 */
#include "recognizer/quit_watch.h"

#include <optional>

namespace voxmere::recognizer {

QuitWatch::QuitWatch(messaging::Bus& bus, messaging::Channel<bool>& quitHeard, std::function<void()> cancel)
    : cancel_(std::move(cancel)), thread_([this, &bus, &quitHeard] { run(bus, quitHeard); }) {}

QuitWatch::~QuitWatch() { end(); }

void QuitWatch::cancelAt(messaging::Clock::time_point deadline) {
    // Only the newest time matters: an older one still waiting is dropped.
    deadlines_.tryReceive();
    deadlines_.trySend(deadline);
}

void QuitWatch::end() {
    // Makes a second call harmless, such as the destructor's after an explicit end.
    if (!thread_.joinable()) return;
    stop_.trySend(true);
    thread_.join();
}

void QuitWatch::run(messaging::Bus& bus, messaging::Channel<bool>& quitHeard) {
    std::optional<messaging::Clock::time_point> deadline;
    bool ended = false;
    messaging::Select select;
    select
        .on(bus.RecognizerQuitChannel,
            [&](bool) {
                // Set before cancel_, so that the task finds the answer when its call returns.
                quitTaken_ = true;
                cancel_();
                // The signal has been taken from the bus, so the request loop has to be told
                // separately.
                quitHeard.trySend(true);
                ended = true;
            })
        .on(stop_, [&](bool) { ended = true; })
        .on(deadlines_, [&](messaging::Clock::time_point at) { deadline = at; });
    while (!ended) {
        if (select.waitUntil(deadline)) continue;
        timedOut_ = true;
        // Cleared so that it fires once; the loop goes on listening for quit.
        deadline.reset();
        cancel_();
    }
}

}  // namespace voxmere::recognizer
