#pragma once
// A counter of running service tasks that the supervisor can wait on until it reaches zero.

#include <condition_variable>
#include <mutex>

namespace voxmere::messaging {

class WaitGroup {
public:
    void add(int count = 1) {
        std::lock_guard lock(mutex_);
        running_ += count;
    }
    void done() {
        std::lock_guard lock(mutex_);
        if (--running_ == 0) allDone_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        allDone_.wait(lock, [&] { return running_ <= 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable allDone_;
    int running_ = 0;
};

}  // namespace voxmere::messaging
