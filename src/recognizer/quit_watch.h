#pragma once
// Lets a back end's task that waits inside a network client's call still take the supervisor's
// quit signal: while a watch lives, a thread of its own listens for the signal too. When it hears
// it, it cuts the call short and tells the task's request loop to end. A time limit cuts the call
// short the same way, so that a service that never answers cannot hold the task.

#include <atomic>
#include <functional>
#include <thread>

#include "messaging/bus.h"
#include "messaging/channel.h"

namespace voxmere::recognizer {

class QuitWatch {
public:
    // cancel runs on the watch's thread and must make the waiting call return soon. quitHeard is
    // the channel that the task's request loop also ends on (task::serveRequests); it needs room
    // for one value.
    QuitWatch(messaging::Bus& bus, messaging::Channel<bool>& quitHeard, std::function<void()> cancel);
    // Ends the watch.
    ~QuitWatch();
    QuitWatch(const QuitWatch&) = delete;
    QuitWatch& operator=(const QuitWatch&) = delete;

    // Cuts the call short at this time unless the watch has ended by then; a later call replaces
    // the time.
    void cancelAt(messaging::Clock::time_point deadline);
    // Stops listening and waits for the watch's thread; afterwards the answers below stay as they are.
    void end();

    // The watch took the quit signal: the task must end without starting anything new.
    bool quitTaken() const { return quitTaken_; }
    // The time limit cut the call short.
    bool timedOut() const { return timedOut_; }

private:
    void run(messaging::Bus& bus, messaging::Channel<bool>& quitHeard);

    std::function<void()> cancel_;
    messaging::Channel<messaging::Clock::time_point> deadlines_{1};
    messaging::Channel<bool> stop_{1};
    std::atomic<bool> quitTaken_{false};
    std::atomic<bool> timedOut_{false};
    std::thread thread_;
};

}  // namespace voxmere::recognizer
