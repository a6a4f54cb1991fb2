/*
 * Opens an authenticated gRPC channel to the speech service and writes gRPC statuses as error
 * text. The two functions are independent and keep no state.
 */
#include "recognizer/google/google_client.h"

#include <array>

#include <fmt/format.h>

namespace voxmere::recognizer::google {

Result<std::shared_ptr<grpc::Channel>> openChannel(const std::string& endpoint) {
    // Signs its own tokens with the file's private key: no token service is asked.
    std::shared_ptr<grpc::ChannelCredentials> credentials = grpc::GoogleDefaultCredentials();
    if (!credentials) {
        return makeError("no Google credentials found: GOOGLE_APPLICATION_CREDENTIALS names no readable "
                         "service-account file");
    }
    // Creating the channel does not wait for a connection, so an unreachable endpoint shows up in
    // the first call made on it, not here.
    return grpc::CreateChannel(endpoint.empty() ? publicEndpoint : endpoint, credentials);
}

std::string describe(const grpc::Status& status) {
    // Indexed by the numeric status code, so the order must follow gRPC's codes 0 to 16: 14 gives
    // "Unavailable".
    static constexpr std::array<const char*, 17> names{
        "OK",       "Canceled",          "Unknown",           "InvalidArgument",    "DeadlineExceeded",
        "NotFound", "AlreadyExists",     "PermissionDenied",  "ResourceExhausted",  "FailedPrecondition",
        "Aborted",  "OutOfRange",        "Unimplemented",     "Internal",           "Unavailable",
        "DataLoss", "Unauthenticated"};
    const auto code = static_cast<std::size_t>(status.error_code());
    // A code beyond the table is still shown by its number, 20 as "Code(20)".
    const std::string name = code < names.size() ? names[code] : fmt::format("Code({})", code);
    return fmt::format("rpc error: code = {} desc = {}", name, status.error_message());
}

}  // namespace voxmere::recognizer::google
