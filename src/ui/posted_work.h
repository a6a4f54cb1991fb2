#pragma once
// Work that other threads queue for the window thread. Each item is a closure holding its own
// copies of texts and lists; it is run once on the window thread, or released unrun when it
// cannot be delivered (the wake-up failed, or the queue was closed), so nothing queued leaks.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace voxmere::ui {

// The window layer's private messages, numbered from the first application message.
enum class PostedMessage : int {
    Quit = 1,
    UpdateMicrophone = 2,
    UpdateActiveModes = 3,
    AppendHistory = 4,
    UpdateMicrophoneThreshold = 5,
    UpdateMicrophoneLevel = 6,
    OpenSetup = 7,
    OpenGuide = 8,
    OpenScreenGuide = 9,
    UpdateGuide = 10,
    CloseGuide = 11,
    AppbarCallback = 12,
    OpenMessageBox = 13,
};

class PostedWork {
public:
    // Asks the window thread to run one item (runNext) for a message of this kind; false when
    // the request could not be made. Called with the queue locked, so it must not post.
    using Wake = std::function<bool(PostedMessage)>;

    // From now on post accepts work.
    void open(Wake wake);
    // Queues work and wakes the window thread; false, with the work released, when the queue is
    // closed or the wake-up failed.
    bool post(PostedMessage message, std::function<void()> work);
    // On the window thread: runs the oldest item; false when there was none.
    bool runNext();
    // On the window thread once it has no loop of its own left to be woken in: runs the oldest
    // item, waiting for one when none is queued; false once the queue is closed.
    bool runNextWaiting();
    // Stops accepting and releases everything still queued.
    void close();
    // Items run so far.
    std::size_t handled() const;

private:
    // Takes the front item, if any, and runs it after unlocking.
    bool runFront(std::unique_lock<std::mutex>& lock);
    mutable std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<std::function<void()>> queue_;
    Wake wake_;
    bool accepting_ = false;
    std::size_t handled_ = 0;
};

}  // namespace voxmere::ui
