/*
 * Runs an in-process gRPC server over TLS that plays two versions of a speech service and the
 * long-running operations of the second. A test loads answers or a script, the client's calls
 * arrive on gRPC's threads, are noted and are answered from what was loaded, and the test then
 * reads copies of the notes. Mutexes guard the answers and notes, and the streaming calls do not
 * hold them while they wait for the client or for the answer delay. The test credentials come
 * first: the server needs their key pair, and making them points gRPC and OpenSSL at the
 * certificate through environment variables.
 */
#include "fake_speech_service.h"

#include <google/protobuf/util/field_mask_util.h>

#include "support/temporary_directory.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace voxmere::recognizer::testing {
namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string readWhole(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Waits the delay after a half-close; false when the call was cancelled meanwhile.
bool answerAfter(grpc::ServerContext* context, std::chrono::milliseconds delay) {
    const auto answerAt = std::chrono::steady_clock::now() + delay;
    // Polls so that a cancelled call ends within about one step of 10 ms. With a delay of zero the
    // loop is skipped and true is returned without a look at cancellation.
    while (std::chrono::steady_clock::now() < answerAt) {
        if (context->IsCancelled()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace

// Runs a command that has to leave server.pem, server.key and service_account.json in the
// directory; a non-zero exit status throws. The variables are set for the whole process, so they
// must be in place before a client loads its roots or credentials.
TestCredentials::TestCredentials(const std::filesystem::path& directory) {
    const std::string command = std::string(VOXMERE_MAKE_TEST_CREDENTIALS) + " '" + directory.string() + "'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("could not make the test credentials");
    certificate = readWhole(directory / "server.pem");
    privateKey = readWhole(directory / "server.key");
    serviceAccountFile = directory / "service_account.json";
    // The server's own certificate doubles as the client's only root.
    const std::string roots = (directory / "server.pem").string();
    // gRPC, and OpenSSL below it, would otherwise trust the system's roots only.
    ::setenv("GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", roots.c_str(), 1);
    ::setenv("SSL_CERT_FILE", roots.c_str(), 1);
    ::setenv("SSL_CERT_DIR", directory.string().c_str(), 1);
    ::setenv("GOOGLE_APPLICATION_CREDENTIALS", serviceAccountFile.string().c_str(), 1);
}

const TestCredentials& testCredentials() {
    // Both statics are made once, on the first call. The directory is declared first and so is
    // destroyed last, which keeps the files in place while the environment variables point to
    // them.
    static const support::TemporaryDirectory directory;
    static const TestCredentials credentials(directory.path());
    return credentials;
}

FakeSpeechService::FakeSpeechService(const TestCredentials& credentials) {
    grpc::SslServerCredentialsOptions options;
    options.pem_key_cert_pairs.push_back({credentials.privateKey, credentials.certificate});
    int port = 0;
    grpc::ServerBuilder builder;
    // The port is filled in by BuildAndStart, not here, so it can be read only after that call; if
    // it is still 0 then, the address could not be bound.
    builder.AddListeningPort("127.0.0.1:0", grpc::SslServerCredentials(options), &port);
    builder.RegisterService(this);
    // The one object implements two services, each with its own grpc::Service base, so the casts
    // say which of them is registered.
    builder.RegisterService(static_cast<speech_v2::Speech::Service*>(&v2_));
    builder.RegisterService(static_cast<longrunning::Operations::Service*>(&v2_));
    server_ = builder.BuildAndStart();
    if (!server_ || port == 0) throw std::runtime_error("the fake speech service could not listen");
    endpoint_ = "127.0.0.1:" + std::to_string(port);
}

// Calls still open when a test ends are cancelled rather than awaited.
FakeSpeechService::~FakeSpeechService() { server_->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(1)); }

void FakeSpeechService::answerV1(std::vector<V1Answer> answers) {
    std::lock_guard lock(mutex_);
    v1Answers_ = std::move(answers);
}

std::vector<ReceivedV1Stream> FakeSpeechService::v1Streams() const {
    std::lock_guard lock(mutex_);
    return v1Streams_;
}

// Hands out the answers in order and keeps the last one for the calls that follow: with A and B
// loaded, three calls get A, B and B. With none loaded, a call gets a default answer.
V1Answer FakeSpeechService::nextV1Answer() {
    std::lock_guard lock(mutex_);
    if (v1Answers_.empty()) return {};
    V1Answer answer = v1Answers_.front();
    if (v1Answers_.size() > 1) v1Answers_.erase(v1Answers_.begin());
    return answer;
}

grpc::Status FakeSpeechService::StreamingRecognize(
    grpc::ServerContext* context,
    grpc::ServerReaderWriter<speech_v1::StreamingRecognizeResponse, speech_v1::StreamingRecognizeRequest>* stream) {
    // Taken before the first read, so calls are matched to answers in the order they start, not
    // the order they finish.
    const V1Answer answer = nextV1Answer();
    ReceivedV1Stream received;
    received.authorized = context->client_metadata().count("authorization") > 0;
    speech_v1::StreamingRecognizeRequest request;
    int count = 0;
    bool failed = false;
    while (stream->Read(&request)) {
        ++count;
        if (request.has_streaming_config()) {
            ++received.configCount;
            if (count == 1) received.configFirst = true;
            received.config = request.streaming_config();
        } else {
            received.audioSizes.push_back(request.audio_content().size());
        }
        // The count already includes this request, so a value of 3 fails the call once the third
        // request is noted, and 0 never matches.
        if (answer.failAfterRequests == count) {
            failed = true;
            break;
        }
    }
    // Read also returns false when a call is cancelled, so the end of the loop alone does not
    // prove a half-close.
    received.halfClosed = !failed && !context->IsCancelled();
    {
        std::lock_guard lock(mutex_);
        // Stored in one piece before the answer goes out, so a client that has its answer can
        // already find the stream in v1Streams().
        v1Streams_.push_back(received);
    }
    // A scripted failure skips both the delay and the responses.
    if (failed) return answer.status;
    if (!answerAfter(context, answer.answerDelay)) return grpc::Status::CANCELLED;
    for (const auto& response : answer.responses) stream->Write(response);
    // The status follows the responses, so a call can deliver results and still end in an error.
    return answer.status;
}

// Replaces the script, including the recognizer that create and update calls have stored in it,
// but leaves the record as it is.
void FakeSpeechV2Service::script(V2Script script) {
    std::lock_guard lock(mutex_);
    script_ = std::move(script);
}

V2Record FakeSpeechV2Service::record() const {
    std::lock_guard lock(mutex_);
    return record_;
}

// Needs mutex_ held by the caller. The name comes from the number of calls noted so far, this one
// included: a get followed by a create yields "operations/2". With no polls to wait for, the
// operation is done at once and carries its error already here.
void FakeSpeechV2Service::startOperation(longrunning::Operation* operation) {
    operation->set_name("operations/" + std::to_string(record_.calls.size()));
    pollsLeft_ = script_.pollsBeforeDone;
    operation->set_done(pollsLeft_ == 0);
    if (operation->done() && !script_.operationError.empty()) {
        operation->mutable_error()->set_code(9);
        operation->mutable_error()->set_message(script_.operationError);
    }
}

grpc::Status FakeSpeechV2Service::GetRecognizer(grpc::ServerContext*, const speech_v2::GetRecognizerRequest* request,
                                                speech_v2::Recognizer* response) {
    std::lock_guard lock(mutex_);
    // Noted before the status is looked at, so refused calls appear in the record too.
    record_.calls.push_back("get " + request->name());
    if (!script_.getStatus.ok()) return script_.getStatus;
    if (!script_.recognizer) return grpc::Status(grpc::StatusCode::NOT_FOUND, "no such recognizer");
    *response = *script_.recognizer;
    record_.stored = script_.recognizer;
    return grpc::Status::OK;
}

grpc::Status FakeSpeechV2Service::CreateRecognizer(grpc::ServerContext*,
                                                   const speech_v2::CreateRecognizerRequest* request,
                                                   longrunning::Operation* response) {
    std::lock_guard lock(mutex_);
    record_.calls.push_back("create " + request->parent() + " " + request->recognizer_id());
    if (!script_.createStatus.ok()) return script_.createStatus;
    record_.written = request->recognizer();
    // The script's recognizer doubles as the store, so a later get returns what was created here.
    // A refused create has returned above and changes nothing.
    record_.stored = script_.recognizer = request->recognizer();
    startOperation(response);
    return grpc::Status::OK;
}

grpc::Status FakeSpeechV2Service::UpdateRecognizer(grpc::ServerContext*,
                                                   const speech_v2::UpdateRecognizerRequest* request,
                                                   longrunning::Operation* response) {
    std::lock_guard lock(mutex_);
    record_.calls.push_back("update");
    if (!script_.updateStatus.ok()) return script_.updateStatus;
    record_.written = request->recognizer();
    // As the service does: the fields that the mask names take the request's values, cleared
    // where the request has none; without a mask, every field that the request sets.
    google::protobuf::FieldMask mask = request->update_mask();
    if (mask.paths_size() == 0) {
        std::vector<const google::protobuf::FieldDescriptor*> set;
        // ListFields reports only the fields that are set, so the mask built from it leaves the
        // others of the stored recognizer alone.
        request->recognizer().GetReflection()->ListFields(request->recognizer(), &set);
        for (const auto* field : set) mask.add_paths(field->name());
    }
    google::protobuf::util::FieldMaskUtil::MergeOptions options;
    // By default a merge would combine nested messages and append to repeated fields. With
    // replacement, a stored list of a and a sent list of b give b, not a and b.
    options.set_replace_message_fields(true);
    options.set_replace_repeated_fields(true);
    google::protobuf::util::FieldMaskUtil::MergeMessageTo(request->recognizer(), mask, options, &*script_.recognizer);
    record_.stored = script_.recognizer;
    startOperation(response);
    return grpc::Status::OK;
}

grpc::Status FakeSpeechV2Service::GetOperation(grpc::ServerContext*, const longrunning::GetOperationRequest* request,
                                               longrunning::Operation* response) {
    std::lock_guard lock(mutex_);
    record_.calls.push_back("poll " + request->name());
    response->set_name(request->name());
    // Counts down to zero and stays there, so further polls still report done. With
    // pollsBeforeDone at 2, the first poll leaves 1 and is not done, and the second is. There is
    // one counter whatever name is asked for, and starting another operation resets it.
    pollsLeft_ = pollsLeft_ > 0 ? pollsLeft_ - 1 : 0;
    response->set_done(pollsLeft_ == 0);
    if (response->done() && !script_.operationError.empty()) {
        response->mutable_error()->set_code(9);
        response->mutable_error()->set_message(script_.operationError);
    }
    return grpc::Status::OK;
}

grpc::Status FakeSpeechV2Service::StreamingRecognize(
    grpc::ServerContext* context,
    grpc::ServerReaderWriter<speech_v2::StreamingRecognizeResponse, speech_v2::StreamingRecognizeRequest>* stream) {
    speech_v2::StreamingRecognizeRequest request;
    std::vector<speech_v2::StreamingRecognizeResponse> responses;
    std::chrono::milliseconds answerDelay{0};
    {
        std::lock_guard lock(mutex_);
        record_.calls.push_back("stream");
        // Copied at the start, so a script loaded during the stream does not change this call's
        // answer.
        responses = script_.responses;
        answerDelay = script_.answerDelay;
    }
    while (stream->Read(&request)) {
        // Locked only after Read has returned, so a client that pauses between requests does not
        // block other calls or the test.
        std::lock_guard lock(mutex_);
        if (request.has_streaming_config()) {
            record_.configs.push_back(request);
        } else {
            record_.audioSizes.push_back(request.audio().size());
        }
    }
    {
        std::lock_guard lock(mutex_);
        ++record_.halfClosed;
    }
    if (!answerAfter(context, answerDelay)) return grpc::Status::CANCELLED;
    for (const auto& response : responses) stream->Write(response);
    return grpc::Status::OK;
}

// The outer list holds results and each inner list that result's alternatives, in the order given.
// One inner list with "yes" at 0.9 and "yet" at 0.4 makes a single result with two alternatives,
// "yes" first.
speech_v1::StreamingRecognizeResponse v1Response(
    const std::vector<std::vector<std::pair<std::string, float>>>& results) {
    speech_v1::StreamingRecognizeResponse response;
    for (const auto& alternatives : results) {
        speech_v1::StreamingRecognitionResult& result = *response.add_results();
        for (const auto& [transcript, confidence] : alternatives) {
            speech_v1::SpeechRecognitionAlternative& alternative = *result.add_alternatives();
            alternative.set_transcript(transcript);
            alternative.set_confidence(confidence);
        }
    }
    return response;
}

}  // namespace voxmere::recognizer::testing
