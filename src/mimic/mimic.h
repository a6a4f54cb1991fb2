#pragma once
// Mimic: hands the running program a phrase as if the recognizer had chosen it, through a local
// endpoint that only the same user can reach.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "messaging/bus.h"
#include "messaging/channel.h"
#include "error/error.h"
#include "messaging/wait_group.h"

namespace voxmere::mimic {

inline constexpr std::size_t MaxPhraseBytes = 4096;

// Why a phrase is refused, or none.
MaybeError checkPhrase(std::string_view phrase);

// The service: owns the endpoint and ends on its quit signal, MimicQuitChannel.
void Start(messaging::Bus& bus, messaging::WaitGroup& waitGroup);
// Sends the quit signal and wakes the endpoint that waits for clients; the task ends at once.
void Quit(messaging::Bus& bus);

// What one delivered phrase does: number it, open its history entry, hand it to the interpreter.
// Returns the reply for the client: "ok", the reason for refusing ("phrase refused: ...") or why
// it was not delivered; only an "ok" phrase runs.
std::string deliver(messaging::Bus& bus, const std::string& phrase);

// --- the wire format, shared by every platform's endpoint ---
//
// A request is the phrase's length in bytes as decimal digits, a newline, and the phrase itself;
// the answer is one line, "ok" or the reason, after which the server closes the connection.
// A phrase runs only when all of it arrived in time and its client is still waiting.

std::string encodeRequest(std::string_view phrase);

// Collects one request from the bytes as they arrive.
class RequestReader {
public:
    enum class Status { Incomplete, Complete, Bad };
    Status add(std::string_view bytes);
    Status status() const { return status_; }
    // The phrase, once Complete.
    const std::string& phrase() const { return phrase_; }
    // The answer for a Bad request.
    const std::string& problem() const { return problem_; }

private:
    Status fail(std::string problem);

    Status status_ = Status::Incomplete;
    std::string header_;
    std::size_t length_ = 0;
    bool haveLength_ = false;
    std::string phrase_;
    std::string problem_;
};

// How long a client may take from connecting to the end of its phrase; the client waits longer
// for its answer, so it never gives up on a phrase that then runs.
inline constexpr messaging::Clock::duration ClientDeadline = std::chrono::seconds(5);
inline constexpr messaging::Clock::duration ClientPatience = std::chrono::seconds(10);

// The answer to a client whose phrase was not whole by its deadline.
std::string lateAnswer(messaging::Clock::duration clientDeadline);
// Clients served at once; more are turned away at once.
inline constexpr std::size_t MaxClients = 16;

// --- the platform's endpoint ---

// The server side, serving any number of clients side by side from one thread.
class Server {
public:
    virtual ~Server() = default;
    // Waits up to the limit for anything to do, then accepts new clients, reads what arrived,
    // answers each whole phrase with what handle returns, and lets go of clients that hung up
    // or passed their deadline; their phrases never reach handle.
    virtual void serveFor(messaging::Clock::duration limit,
                          const std::function<std::string(const std::string&)>& handle) = 0;
    // Ends the serveFor in progress at once, or else the next one; callable from any thread.
    virtual void wake() = 0;
};

// clientDeadline is ClientDeadline but in tests.
Result<std::unique_ptr<Server>> openServer(messaging::Clock::duration clientDeadline = ClientDeadline);

// The client side: sends the phrase and returns the server's reply, waiting at most
// ClientPatience for it. When nothing listens the error begins with NotListeningMessage. The
// phrase goes only to a program of this user: an endpoint someone else could have made is
// refused.
inline constexpr std::string_view NotListeningMessage = "no Voxmere Voice program is listening on ";
Result<std::string> sendPhrase(const std::string& phrase);

// Where the endpoint lives, for messages.
std::string endpointName();

}  // namespace voxmere::mimic
