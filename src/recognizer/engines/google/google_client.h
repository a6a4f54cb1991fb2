#pragma once
// What the two Google Speech back ends share: the credentials file, the TLS channel that it
// authenticates, and gRPC statuses written as errors.

#include <grpcpp/grpcpp.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "error/error.h"
#include "messaging/bus.h"
#include "recognizer/quit_watch.h"

namespace voxmere::recognizer::google {

inline constexpr const char* publicEndpoint = "speech.googleapis.com:443";

// The file that GOOGLE_APPLICATION_CREDENTIALS names, read by the program itself.
struct Credentials {
    // The whole file, for gRPC.
    std::string json;
    // "service_account" or "authorized_user".
    std::string type;
    // Empty when the file names none.
    std::string projectId;
};

// Reads the credentials as a regular file under a size limit: a FIFO or device at the name is
// refused rather than waited on. Fails when the variable is unset or the file is no
// service-account or authorized-user file.
Result<Credentials> readCredentials();

// A channel to the endpoint (empty: the public service) over TLS, with the trust roots that gRPC
// finds (the system's unless GRPC_DEFAULT_SSL_ROOTS_FILE_PATH names a file), authenticated by the
// credentials. Fails when the credentials lack a key or token.
Result<std::shared_ptr<grpc::Channel>> openChannel(const std::string& endpoint, const Credentials& credentials);

// How long the service may take to finish once an utterance's audio is all sent: a user who has
// stopped speaking expects the words, or word of a failure, within moments.
inline constexpr auto answerLimit = std::chrono::seconds(5);
// No streaming call lasts longer than this: far beyond the longest utterance (30 s of audio) and
// its answer, so only a call stuck in the network meets it.
inline constexpr auto streamLimit = std::chrono::seconds(60);
// Each call about the recognizer resource.
inline constexpr auto resourceCallLimit = std::chrono::seconds(10);

// How a streaming call ended.
struct StreamEnding {
    grpc::Status status;
    // The watch took the quit signal: the program is ending.
    bool quit = false;
    // No answer came within the answer limit.
    bool timedOut = false;
};

// One utterance's streaming call, with a deadline and a watch that lets the quit signal (or the
// answer limit, once set) cut it short.
template <class Request, class Response>
struct WatchedStream {
    WatchedStream(messaging::Bus& bus, messaging::Channel<bool>& quitHeard) {
        context.set_deadline(std::chrono::system_clock::now() + streamLimit);
        watch.emplace(bus, quitHeard, [this] { context.TryCancel(); });
    }
    // Waits for the call's status and ends the watch.
    StreamEnding finish() {
        StreamEnding ending{.status = call->Finish()};
        watch->end();
        ending.quit = watch->quitTaken();
        // A limit that passed after the answer was complete took nothing away.
        ending.timedOut = watch->timedOut() && !ending.status.ok();
        return ending;
    }
    // The answer must be complete within the answer limit from now.
    void awaitAnswer() { watch->cancelAt(messaging::Clock::now() + answerLimit); }
    grpc::ClientContext context;
    std::unique_ptr<grpc::ClientReaderWriter<Request, Response>> call;
    // Last: it ends before the call and the context go.
    std::optional<QuitWatch> watch;
};

// "rpc error: code = Unavailable desc = ...". Never carries credentials: gRPC's messages name the
// failure, not the request's metadata.
std::string describe(const grpc::Status& status);

}  // namespace voxmere::recognizer::google
