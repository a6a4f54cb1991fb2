#pragma once
// The bus: every channel through which the services meet. main creates one before any service
// starts and hands it to each service's start; it outlives them all. Tests make their own.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "error/error.h"
#include "messaging/channel.h"
#include "messaging/requests.h"

namespace voxmere::messaging {

// Capacity of every request channel.
inline constexpr std::size_t MessagingBufferSize = 100;

// The level of one microphone buffer, for the toolbar's level meter.
struct MicrophoneLevel {
    std::int64_t amplitude = 0;
    bool isUtterance = false;
    bool operator==(const MicrophoneLevel&) const = default;
};

// From the recognizer to the microphone: the words heard so far in an utterance are one complete
// command, so the utterance need not wait out the whole gap once they are followed by enough quiet.
struct CommandHeard {
    // End-of-utterance markers the recognizer had received before this utterance.
    std::int64_t utterance = 0;
    // Audio buffers of this utterance that the words were heard in.
    std::int64_t buffers = 0;
    // Milliseconds of quiet after the words before they end the utterance.
    std::int64_t quietMilliseconds = 0;
    bool operator==(const CommandHeard&) const = default;
};

// The number at the head of each history entry, shared by everything that opens an entry (the
// recognizer and mimic), so that entries are numbered 1, 2, 3... whoever opens them.
class UtteranceCounter {
public:
    // Raises the count by one and answers the new value.
    int next() {
        std::lock_guard lock(mutex_);
        return ++count_;
    }
    // Offers the next number to open, which must not wait: the count rises only when open takes
    // it (answers true), and nobody else takes a number meanwhile. For an entry that may turn
    // out not to exist, such as a phrase the interpreter has no room for.
    std::optional<int> nextIf(const std::function<bool(int)>& open) {
        std::lock_guard lock(mutex_);
        if (!open(count_ + 1)) return std::nullopt;
        return ++count_;
    }
    // The count as it stands.
    int current() const {
        std::lock_guard lock(mutex_);
        return count_;
    }

private:
    mutable std::mutex mutex_;
    int count_ = 0;
};

struct Bus {
    // Tests that leave their requests unread for a long time may ask for roomier channels.
    explicit Bus(std::size_t requestCapacity = MessagingBufferSize)
        : ErrorChannel(requestCapacity),
          MasterChannel(requestCapacity),
          MicrophoneChannel(requestCapacity),
          RecognizerChannel(requestCapacity),
          InterpreterChannel(requestCapacity),
          UiChannel(requestCapacity) {}

    // Created in this order.
    Channel<Error> ErrorChannel;
    Channel<MasterRequest> MasterChannel;
    Channel<MicrophoneRequest> MicrophoneChannel;
    Channel<RecognizerRequest> RecognizerChannel;
    Channel<InterpreterRequest> InterpreterChannel;
    Channel<UiRequest> UiChannel;
    // The quit signals: a send completes only once the service has taken it.
    Channel<bool> MicrophoneQuitChannel{0};
    Channel<bool> RecognizerQuitChannel{0};
    Channel<bool> InterpreterQuitChannel{0};
    Channel<bool> UiQuitChannel{0};
    Channel<bool> MimicQuitChannel{0};
    // From the microphone to the UI service: only the newest level matters, and the microphone
    // must never wait for the window.
    Latest<MicrophoneLevel> MicrophoneLevelChannel;
    // From the recognizer to the microphone: only the newest word matters, and the recognizer
    // must never wait for the microphone.
    Latest<CommandHeard> CommandHeardChannel;
    UtteranceCounter utterances;
};

// A fresh reply channel for one CloseGuide request.
inline CloseGuideReply makeCloseGuideReply() { return std::make_shared<Channel<bool>>(1); }

}  // namespace voxmere::messaging
