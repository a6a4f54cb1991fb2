#pragma once
// A Google Speech service on 127.0.0.1 over TLS for tests: it records what each streaming call
// receives and answers as the test scripts it.

#include <grpcpp/grpcpp.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "google/cloud/speech/v1/cloud_speech.grpc.pb.h"
#include "google/cloud/speech/v2/cloud_speech.grpc.pb.h"
#include "google/longrunning/operations.grpc.pb.h"

namespace voxmere::recognizer::testing {

namespace speech_v1 = ::google::cloud::speech::v1;
namespace speech_v2 = ::google::cloud::speech::v2;
namespace longrunning = ::google::longrunning;

// Fresh credentials made by make_test_credentials.py: the server's certificate and key, and a
// service-account file. Points gRPC's trust roots and the credentials variable at them.
struct TestCredentials {
    explicit TestCredentials(const std::filesystem::path& directory);
    std::string certificate;
    std::string privateKey;
    std::filesystem::path serviceAccountFile;
};

// The one set for the whole test program: gRPC reads its trust roots once per process.
const TestCredentials& testCredentials();

// What one V1 streaming call received.
struct ReceivedV1Stream {
    // The first request carried the configuration, and only it did.
    bool configFirst = false;
    int configCount = 0;
    speech_v1::StreamingRecognitionConfig config;
    std::vector<std::size_t> audioSizes;
    // The client closed its sending side (rather than dropping the call).
    bool halfClosed = false;
    // The call carried an authorization header.
    bool authorized = false;
};

// The answer to one V1 streaming call, given once the client has closed its sending side.
struct V1Answer {
    std::vector<speech_v1::StreamingRecognizeResponse> responses;
    grpc::Status status = grpc::Status::OK;
    // Fails the call as soon as it has read this many requests (0: never).
    int failAfterRequests = 0;
    // A slow service: waits this long after the half-close before it answers (a call cancelled
    // meanwhile ends at once).
    std::chrono::milliseconds answerDelay{0};
};

// How the V2 service answers, and what it was asked.
struct V2Script {
    // The stored recognizer resource; none: the get call answers not-found. Creating and
    // updating change it as the service would.
    std::optional<speech_v2::Recognizer> recognizer;
    grpc::Status getStatus = grpc::Status::OK;
    grpc::Status createStatus = grpc::Status::OK;
    grpc::Status updateStatus = grpc::Status::OK;
    // The error that create and update operations end with; empty message: none.
    std::string operationError;
    // Polls of an operation that answer "not done" before it is.
    int pollsBeforeDone = 0;
    // Answers to the streaming calls: the responses sent after the client's half-close.
    std::vector<speech_v2::StreamingRecognizeResponse> responses;
    // A slow service: waits this long after the half-close before it answers.
    std::chrono::milliseconds answerDelay{0};
};

struct V2Record {
    // "get <name>", "create <parent> <id>", "update", "poll <operation>", "stream" in call order.
    std::vector<std::string> calls;
    // The resource as the request to create or update it carried it.
    speech_v2::Recognizer written;
    // The resource as the service holds it after the calls; none before one is made.
    std::optional<speech_v2::Recognizer> stored;
    std::vector<speech_v2::StreamingRecognizeRequest> configs;
    std::vector<std::size_t> audioSizes;
    // Streaming calls whose sending side the client closed.
    int halfClosed = 0;
};

class FakeSpeechV2Service final : public speech_v2::Speech::Service, public longrunning::Operations::Service {
public:
    void script(V2Script script);
    V2Record record() const;

    grpc::Status GetRecognizer(grpc::ServerContext*, const speech_v2::GetRecognizerRequest* request,
                               speech_v2::Recognizer* response) override;
    grpc::Status CreateRecognizer(grpc::ServerContext*, const speech_v2::CreateRecognizerRequest* request,
                                  longrunning::Operation* response) override;
    grpc::Status UpdateRecognizer(grpc::ServerContext*, const speech_v2::UpdateRecognizerRequest* request,
                                  longrunning::Operation* response) override;
    grpc::Status GetOperation(grpc::ServerContext*, const longrunning::GetOperationRequest* request,
                              longrunning::Operation* response) override;
    grpc::Status StreamingRecognize(
        grpc::ServerContext* context,
        grpc::ServerReaderWriter<speech_v2::StreamingRecognizeResponse, speech_v2::StreamingRecognizeRequest>* stream)
        override;

private:
    // A new operation, done unless polls are scripted.
    void startOperation(longrunning::Operation* operation);

    mutable std::mutex mutex_;
    V2Script script_;
    V2Record record_;
    int pollsLeft_ = 0;
};

class FakeSpeechService final : public speech_v1::Speech::Service {
public:
    explicit FakeSpeechService(const TestCredentials& credentials);
    ~FakeSpeechService() override;

    // "127.0.0.1:<port>"
    std::string endpoint() const { return endpoint_; }
    // The answers to the coming calls, in order; the last one stays for any further calls.
    void answerV1(std::vector<V1Answer> answers);
    std::vector<ReceivedV1Stream> v1Streams() const;
    FakeSpeechV2Service& v2() { return v2_; }

    grpc::Status StreamingRecognize(
        grpc::ServerContext* context,
        grpc::ServerReaderWriter<speech_v1::StreamingRecognizeResponse, speech_v1::StreamingRecognizeRequest>* stream)
        override;

private:
    V1Answer nextV1Answer();

    mutable std::mutex mutex_;
    std::vector<V1Answer> v1Answers_;
    std::vector<ReceivedV1Stream> v1Streams_;
    FakeSpeechV2Service v2_;
    std::unique_ptr<grpc::Server> server_;
    std::string endpoint_;
};

// A response with one result whose alternatives are (transcript, confidence) pairs.
speech_v1::StreamingRecognizeResponse v1Response(
    const std::vector<std::vector<std::pair<std::string, float>>>& results);

}  // namespace voxmere::recognizer::testing
