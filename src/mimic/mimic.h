#pragma once
// Mimic: hands the running program a phrase as if the recognizer had chosen it, through a local
// endpoint that only the same user can reach.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "messaging/channel.h"
#include "messaging/error.h"
#include "messaging/wait_group.h"

namespace voxmere::mimic {

inline constexpr std::size_t MaxPhraseBytes = 4096;

// Why a phrase is refused, or none.
MaybeError checkPhrase(std::string_view phrase);

// The service: owns the endpoint and ends on its quit signal.
void Start(messaging::WaitGroup& waitGroup);
// Sends the quit signal; returns once the task has taken it (within a fraction of a second).
void Quit();
extern messaging::Channel<bool> MimicQuitChannel;

// What one delivered phrase does: number it, open its history entry, hand it to the interpreter.
// Returns the reply for the client: "ok" or the reason for refusing.
std::string deliver(const std::string& phrase);

// --- the platform's endpoint ---

// The server side. serveOne waits up to the limit for one client, reads its phrase (at most
// MaxPhraseBytes + 1 bytes), answers with what handle returns and closes; false when no
// client came.
class Server {
public:
    virtual ~Server() = default;
    virtual bool serveOne(messaging::Clock::duration limit,
                          const std::function<std::string(const std::string&)>& handle) = 0;
};

std::pair<std::unique_ptr<Server>, MaybeError> openServer();

// The client side: sends the phrase and returns the server's reply. When nothing listens the
// error says so and notListening is set.
struct ClientResult {
    std::string reply;
    MaybeError error;
    bool notListening = false;
};
ClientResult sendPhrase(const std::string& phrase);

// Where the endpoint lives, for messages.
std::string endpointName();

}  // namespace voxmere::mimic
