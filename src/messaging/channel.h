#pragma once
// Go-style channels: bounded FIFO queues between tasks, a rendezvous form (capacity 0), a one-slot
// channel that keeps only the newest value, a select over several channels, receives with a time
// limit, and a ticker that can sit in a select.

#include <algorithm>
#include <chrono>
#include <concepts>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace voxmere::messaging {

using Clock = std::chrono::steady_clock;

// What a task blocked in a select sleeps on; any of its channels may wake it.
class Waiter {
public:
    void notify();
    // Waits until notified or the deadline passes; returns false on timeout.
    bool waitUntil(std::optional<Clock::time_point> deadline);

private:
    std::mutex mutex_;
    std::condition_variable wakeUp_;
    bool signalled_ = false;
};

class ChannelBase {
public:
    ChannelBase() = default;
    ChannelBase(const ChannelBase&) = delete;
    ChannelBase& operator=(const ChannelBase&) = delete;
    virtual ~ChannelBase() = default;

    void addWaiter(Waiter* waiter);
    void removeWaiter(Waiter* waiter);

protected:
    // Call with mutex_ held.
    void wakeReceivers();

    std::mutex mutex_;
    std::condition_variable itemAvailable_;
    std::condition_variable senderProgress_;
    std::vector<Waiter*> waiters_;
};

template <class T>
class Channel : public ChannelBase {
public:
    explicit Channel(std::size_t capacity) : capacity_(capacity) {}

    // Blocks while the channel is full. With capacity 0 it returns only once a receiver has
    // taken the value.
    void send(T value) {
        std::unique_lock lock(mutex_);
        const std::size_t room = std::max<std::size_t>(capacity_, 1);
        senderProgress_.wait(lock, [&] { return dropHandler_ || queue_.size() < room; });
        if (dropHandler_) {
            auto onDrop = dropHandler_;
            lock.unlock();
            onDrop();
            return;
        }
        queue_.push_back(std::move(value));
        const std::uint64_t ticket = ++sent_;
        wakeReceivers();
        if (capacity_ == 0) {
            senderProgress_.wait(lock, [&] { return received_ >= ticket; });
        }
    }

    // Puts the value in only when there is room at once; for sources that must never block,
    // such as a ticker whose pending tick makes a newer one pointless.
    bool trySend(T value) {
        std::lock_guard lock(mutex_);
        if (capacity_ == 0 || queue_.size() >= capacity_) return false;
        queue_.push_back(std::move(value));
        ++sent_;
        wakeReceivers();
        return true;
    }

    T receive() {
        std::unique_lock lock(mutex_);
        itemAvailable_.wait(lock, [&] { return !queue_.empty(); });
        return takeLocked();
    }

    std::optional<T> receiveFor(Clock::duration limit) {
        std::unique_lock lock(mutex_);
        if (!itemAvailable_.wait_for(lock, limit, [&] { return !queue_.empty(); })) {
            return std::nullopt;
        }
        return takeLocked();
    }

    std::optional<T> tryReceive() {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return std::nullopt;
        return takeLocked();
    }

    // The number of records queued right now (already stale when it is read).
    std::size_t size() {
        std::lock_guard lock(mutex_);
        return queue_.size();
    }

    std::size_t capacity() const { return capacity_; }

    // From now on every send is handed to onDrop instead of being queued: for channels whose
    // receiving service was never started, so that no sender can wait for ever. Senders already
    // waiting for room are released the same way.
    void dropSends(std::function<void()> onDrop) {
        std::lock_guard lock(mutex_);
        dropHandler_ = std::move(onDrop);
        senderProgress_.notify_all();
    }

private:
    T takeLocked() {
        T value = std::move(queue_.front());
        queue_.pop_front();
        ++received_;
        senderProgress_.notify_all();
        return value;
    }

    const std::size_t capacity_;
    std::deque<T> queue_;
    std::uint64_t sent_ = 0;
    std::uint64_t received_ = 0;
    std::function<void()> dropHandler_;
};

// The newest of a stream of values, for a reader that only cares about the present (such as a
// level meter): a send never blocks and replaces a value not yet taken; a receive takes the
// newest value, once.
template <class T>
class Latest : public ChannelBase {
public:
    void send(T value) {
        std::lock_guard lock(mutex_);
        slot_ = std::move(value);
        wakeReceivers();
    }

    T receive() {
        std::unique_lock lock(mutex_);
        itemAvailable_.wait(lock, [&] { return slot_.has_value(); });
        return takeLocked();
    }

    // None when no value arrived within the limit.
    std::optional<T> receiveFor(Clock::duration limit) {
        std::unique_lock lock(mutex_);
        if (!itemAvailable_.wait_for(lock, limit, [&] { return slot_.has_value(); })) return std::nullopt;
        return takeLocked();
    }

    std::optional<T> tryReceive() {
        std::lock_guard lock(mutex_);
        if (!slot_) return std::nullopt;
        return takeLocked();
    }

private:
    T takeLocked() { return *std::exchange(slot_, std::nullopt); }

    std::optional<T> slot_;
};

// Waits on several channels at once and runs the handler of the one that delivers first.
class Select {
public:
    template <class Source, class Handler>
        requires std::derived_from<Source, ChannelBase>
    Select& on(Source& channel, Handler handler) {
        cases_.push_back(Case{&channel, [&channel, handler = std::move(handler)]() mutable {
                                  auto value = channel.tryReceive();
                                  if (!value) return false;
                                  handler(std::move(*value));
                                  return true;
                              }});
        return *this;
    }

    // Blocks until one case has run.
    void wait() { waitUntil(std::nullopt); }
    // Returns false when nothing arrived within the limit.
    bool waitFor(Clock::duration limit) { return waitUntil(Clock::now() + limit); }
    bool waitUntil(std::optional<Clock::time_point> deadline);

private:
    struct Case {
        ChannelBase* channel;
        std::function<bool()> tryRun;
    };
    bool tryAny();

    std::vector<Case> cases_;
    std::size_t nextFirst_ = 0;
};

// Delivers the time into a one-slot channel once per period; a tick that finds the slot full is
// dropped, as a slow receiver only needs to know that time has passed.
class Ticker {
public:
    Ticker();
    ~Ticker();
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;

    // (Re)starts ticking with the period; the first tick comes one period from now.
    void start(Clock::duration period);
    // Stops ticking and drops a tick not yet received, so none arrives after stop returns.
    void stop();
    bool running() const { return running_; }

    Channel<Clock::time_point>& channel() { return ticks_; }

private:
    void run(Clock::duration period);

    Channel<Clock::time_point> ticks_{1};
    std::mutex mutex_;
    std::condition_variable wakeUp_;
    bool stopRequested_ = false;
    bool running_ = false;
    std::thread thread_;
};

}  // namespace voxmere::messaging
