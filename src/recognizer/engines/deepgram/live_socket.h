#pragma once
// One secure WebSocket to the live-transcription service. Connecting and sending happen on the
// caller's thread and wait for their outcome; the service's messages arrive on a receiving thread
// of the socket's own, which also sends keep-alives whenever nothing was sent for a while.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <stop_token>
#include <string_view>

#include "error/error.h"
#include "recognizer/engines/deepgram/deepgram_protocol.h"

namespace voxmere::recognizer::deepgram {

struct LiveSocketOptions {
    Endpoint endpoint;
    // The whole Authorization header value; it goes nowhere else.
    std::string authorization;
    // The service closes a socket that stays silent for about ten seconds.
    std::chrono::milliseconds keepAliveInterval = std::chrono::seconds(4);
    int connectAttempts = 3;
    std::chrono::milliseconds pauseBetweenAttempts = std::chrono::milliseconds(300);
    // For each step of connecting.
    std::chrono::milliseconds stepTimeout = std::chrono::seconds(10);
    // A write that makes no progress for this long gives the socket up: the service has stopped
    // reading.
    std::chrono::milliseconds writeTimeout = std::chrono::seconds(2);
    // How long closing waits for the service's answer: a user who quits must not wait for the
    // network.
    std::chrono::milliseconds closeTimeout = std::chrono::milliseconds(200);
};

// Called on the receiving thread.
struct LiveSocketEvents {
    // Each text message of the service.
    std::function<void(std::string_view)> message;
    // Once, when the socket has ended (closed by either side or broken), with the reason.
    std::function<void(const std::string&)> closed;
};

class LiveSocket {
public:
    // Tries up to options.connectAttempts times while the network fails; a refusal by the service
    // is final at once, and so is a request to stop. The error is the last attempt's.
    static Result<std::unique_ptr<LiveSocket>> connect(const LiveSocketOptions& options, LiveSocketEvents events,
                                                       std::stop_token stop = {});
    // Closes the socket if it is still open.
    ~LiveSocket();
    LiveSocket(const LiveSocket&) = delete;
    LiveSocket& operator=(const LiveSocket&) = delete;

    MaybeError sendBinary(std::span<const std::uint8_t> data);
    MaybeError sendText(std::string_view text);
    // False once the socket has ended, whoever ended it.
    bool isOpen() const;
    // Tells the service that the stream ends, closes the socket and waits for the receiving thread.
    void close();
    // Runs the action on the receiving thread once the delay has passed, unless the socket has
    // ended by then.
    void runAfter(std::chrono::milliseconds delay, std::function<void()> action);
    // Ends the socket at once, without the closing handshake, for a service that has stopped
    // answering; the closed event follows. Callable from any thread, the receiving one too.
    void abandon();

    struct State;

private:
    explicit LiveSocket(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace voxmere::recognizer::deepgram
