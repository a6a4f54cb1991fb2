/*
 * Keeps a locked first-in, first-out queue between posting threads and the window thread. Closures
 * are run and released outside the lock, so their code may call back into the queue.
 */
#include "ui/posted_work.h"

#include <utility>

namespace voxmere::ui {

void PostedWork::open(Wake wake) {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
    accepting_ = true;
}

bool PostedWork::post(PostedMessage message, std::function<void()> work) {
    std::unique_lock lock(mutex_);
    if (!accepting_) return false;
    queue_.push_back(std::move(work));
    queued_.notify_one();
    // Waking under the lock keeps the wake-ups in the order of the queue.
    if (wake_(message)) return true;
    // The lock has been held since the push, so the back item is still this one.
    std::function<void()> undelivered = std::move(queue_.back());
    queue_.pop_back();
    lock.unlock();
    return false;
}

bool PostedWork::runNext() {
    std::unique_lock lock(mutex_);
    return runFront(lock);
}

bool PostedWork::runNextWaiting() {
    std::unique_lock lock(mutex_);
    queued_.wait(lock, [&] { return !queue_.empty() || !accepting_; });
    return runFront(lock);
}

bool PostedWork::runFront(std::unique_lock<std::mutex>& lock) {
    if (queue_.empty()) return false;
    std::function<void()> work = std::move(queue_.front());
    queue_.pop_front();
    ++handled_;
    // Run unlocked: the work may queue more.
    lock.unlock();
    work();
    return true;
}

void PostedWork::close() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        accepting_ = false;
        // Drops whatever the wake-up closure holds; post checks accepting_ first and so never
        // calls the empty one.
        wake_ = nullptr;
        dropped.swap(queue_);
    }
    // A waiting runNextWaiting now finds the queue empty and returns false.
    queued_.notify_all();
}

std::size_t PostedWork::handled() const {
    std::lock_guard lock(mutex_);
    return handled_;
}

}  // namespace voxmere::ui
