#pragma once
// What the two Google Speech back ends share: the credentials file, the TLS channel that it
// authenticates, and gRPC statuses written as errors.

#include <grpcpp/grpcpp.h>

#include <memory>
#include <string>

#include "error/error.h"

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

// "rpc error: code = Unavailable desc = ...". Never carries credentials: gRPC's messages name the
// failure, not the request's metadata.
std::string describe(const grpc::Status& status);

}  // namespace voxmere::recognizer::google
