/*
 * Turns the file named by an environment variable into checked credentials, builds an
 * authenticated TLS channel from them, and words gRPC statuses as errors. A back end calls
 * readCredentials first and hands the result to openChannel, which picks the kind of call
 * credentials by the type that was read. Nothing is kept between calls, and failures come back as
 * error results.
 */
#include "recognizer/engines/google/google_client.h"

#include <google/protobuf/struct.pb.h>
#include <google/protobuf/util/json_util.h>

#include <array>
#include <cstdlib>

#include <fmt/format.h>

#include "settings/files.h"

namespace voxmere::recognizer::google {

Result<Credentials> readCredentials() {
    const char* file = std::getenv("GOOGLE_APPLICATION_CREDENTIALS");
    if (!file || !*file) return makeError("no Google credentials found: GOOGLE_APPLICATION_CREDENTIALS is not set");
    Result<std::string> text = settings::readFile(file);
    if (!text) return text.error();
    ::google::protobuf::Struct fields;
    ::google::protobuf::util::JsonParseOptions options;
    options.ignore_unknown_fields = true;
    // The parser's message may quote the file, key and all: it is not passed on.
    if (!::google::protobuf::util::JsonStringToMessage(*text, &fields, options).ok()) {
        return makeError("the credentials file {} is not JSON", file);
    }
    // A missing key and a value that is no string both give an empty string, so a file without a
    // type fails the check below, while one without a project_id is still accepted.
    auto field = [&fields](const char* name) {
        const auto found = fields.fields().find(name);
        return found == fields.fields().end() ? std::string() : found->second.string_value();
    };
    Credentials credentials{.json = std::move(text).value(), .type = field("type"), .projectId = field("project_id")};
    if (credentials.type != "service_account" && credentials.type != "authorized_user") {
        return makeError("the credentials file {} is neither a service-account nor an authorized-user file", file);
    }
    return credentials;
}

Result<std::shared_ptr<grpc::Channel>> openChannel(const std::string& endpoint, const Credentials& credentials) {
    // A service account signs its own tokens with the file's private key: no token service is
    // asked. An authorized user's refresh token is exchanged for access tokens.
    std::shared_ptr<grpc::CallCredentials> caller = credentials.type == "service_account"
                                                        ? grpc::ServiceAccountJWTAccessCredentials(credentials.json)
                                                        : grpc::GoogleRefreshTokenCredentials(credentials.json);
    if (!caller) return makeError("the {} credentials lack a field that they need", credentials.type);
    // gRPC connects lazily, so an unreachable endpoint shows only at the first call. The composite
    // credentials add the caller's token to each call on the channel.
    return grpc::CreateChannel(endpoint.empty() ? publicEndpoint : endpoint,
                               grpc::CompositeChannelCredentials(grpc::SslCredentials({}), caller));
}

std::string describe(const grpc::Status& status) {
    static constexpr std::array<const char*, 17> names{
        "OK",       "Canceled",          "Unknown",           "InvalidArgument",    "DeadlineExceeded",
        "NotFound", "AlreadyExists",     "PermissionDenied",  "ResourceExhausted",  "FailedPrecondition",
        "Aborted",  "OutOfRange",        "Unimplemented",     "Internal",           "Unavailable",
        "DataLoss", "Unauthenticated"};
    // The table is indexed by gRPC's numeric codes, so its order must stay: 14 gives
    // "Unavailable". A code past the table, such as 20, becomes "Code(20)".
    const auto code = static_cast<std::size_t>(status.error_code());
    const std::string name = code < names.size() ? names[code] : fmt::format("Code({})", code);
    return fmt::format("rpc error: code = {} desc = {}", name, status.error_message());
}

}  // namespace voxmere::recognizer::google
