#pragma once
// What the two Google Speech back ends share: the TLS channel with the service-account
// credentials, and gRPC statuses written as errors.

#include <grpcpp/grpcpp.h>

#include <memory>
#include <string>

#include "error/error.h"

namespace voxmere::recognizer::google {

inline constexpr const char* publicEndpoint = "speech.googleapis.com:443";

// A channel to the endpoint (empty: the public service) over TLS, with the trust roots that gRPC
// finds (the system's unless GRPC_DEFAULT_SSL_ROOTS_FILE_PATH names a file), authenticated by
// the service-account file that GOOGLE_APPLICATION_CREDENTIALS names. Fails when no credentials
// are found.
Result<std::shared_ptr<grpc::Channel>> openChannel(const std::string& endpoint);

// "rpc error: code = Unavailable desc = ...". Never carries credentials: gRPC's messages name the
// failure, not the request's metadata.
std::string describe(const grpc::Status& status);

}  // namespace voxmere::recognizer::google
