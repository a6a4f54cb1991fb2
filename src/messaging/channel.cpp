/*
 * Lets one task sleep on several channels and run the handler of whichever delivers first. Select
 * hangs a single Waiter on its channels; wakeReceivers signals it, and the select then polls its
 * cases again, since a signal does not say which channel has a value. Ticker feeds its own
 * one-slot channel from a thread.
 */
#include "messaging/channel.h"

namespace voxmere::messaging {

void Waiter::notify() {
    {
        std::lock_guard lock(mutex_);
        signalled_ = true;
    }
    wakeUp_.notify_one();
}

bool Waiter::waitUntil(std::optional<Clock::time_point> deadline) {
    std::unique_lock lock(mutex_);
    bool signalled = true;
    if (deadline) {
        signalled = wakeUp_.wait_until(lock, *deadline, [&] { return signalled_; });
    } else {
        wakeUp_.wait(lock, [&] { return signalled_; });
    }
    // Signals do not add up: several notifies before this point give one wake-up, so the caller
    // must look at all its sources again.
    signalled_ = false;
    return signalled;
}

void ChannelBase::addWaiter(Waiter* waiter) {
    std::lock_guard lock(mutex_);
    waiters_.push_back(waiter);
}

void ChannelBase::removeWaiter(Waiter* waiter) {
    // Notifying happens under this same mutex, so once this returns the channel cannot touch the
    // waiter and it may be destroyed.
    std::lock_guard lock(mutex_);
    waiters_.erase(std::remove(waiters_.begin(), waiters_.end(), waiter), waiters_.end());
}

void ChannelBase::wakeReceivers() {
    itemAvailable_.notify_all();
    for (Waiter* waiter : waiters_) waiter->notify();
}

bool Select::tryAny() {
    // Start each round at a different case, so that a busy channel cannot starve the others.
    const std::size_t count = cases_.size();
    for (std::size_t i = 0; i < count; ++i) {
        // With 3 cases and nextFirst_ at 2 the order is 2, 0, 1; after a success the next round
        // starts at 0, whichever case ran.
        Case& candidate = cases_[(nextFirst_ + i) % count];
        if (candidate.tryRun()) {
            nextFirst_ = (nextFirst_ + 1) % count;
            return true;
        }
    }
    return false;
}

bool Select::waitUntil(std::optional<Clock::time_point> deadline) {
    if (cases_.empty()) return false;
    Waiter waiter;
    // Register before looking, so that a send between a look and the wait still wakes us.
    for (Case& c : cases_) c.channel->addWaiter(&waiter);
    bool ran = false;
    while (!(ran = tryAny())) {
        if (!waiter.waitUntil(deadline)) {
            ran = tryAny();
            break;
        }
    }
    for (Case& c : cases_) c.channel->removeWaiter(&waiter);
    return ran;
}

Ticker::Ticker() = default;

Ticker::~Ticker() { stop(); }

void Ticker::start(Clock::duration period) {
    stop();
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = false;
    }
    running_ = true;
    thread_ = std::thread([this, period] { run(period); });
}

void Ticker::stop() {
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stopRequested_ = true;
        }
        wakeUp_.notify_all();
        thread_.join();
    }
    running_ = false;
    ticks_.tryReceive();
}

void Ticker::run(Clock::duration period) {
    std::unique_lock lock(mutex_);
    Clock::time_point next = Clock::now() + period;
    while (!wakeUp_.wait_until(lock, next, [&] { return stopRequested_; })) {
        ticks_.trySend(Clock::now());
        // Counting from the planned time, not from now, keeps a late wake-up from shifting later
        // ticks.
        next += period;
    }
}

}  // namespace voxmere::messaging
