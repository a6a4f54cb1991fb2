// The Google Speech V2 back end: prepares the recognizer resource in the user's project, then
// streams each utterance to it and gathers the words of every result into one utterance.

#include <google/protobuf/field_mask.pb.h>
#include <google/protobuf/util/field_mask_util.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "google/cloud/speech/v2/cloud_speech.grpc.pb.h"
#include "google/longrunning/operations.grpc.pb.h"
#include "log/log.h"
#include "messaging/bus.h"
#include "recognizer/registry.h"
#include "recognizer/engines/google/google_client.h"
#include "settings/settings.h"

namespace voxmere::recognizer {
namespace {

namespace speech = ::google::cloud::speech::v2;
namespace longrunning = ::google::longrunning;

using Stream = google::WatchedStream<speech::StreamingRecognizeRequest, speech::StreamingRecognizeResponse>;

// The last part of the resource's name. With another value the program would look for, and if need
// be create, a different resource in the user's project.
constexpr const char* recognizerId = "voxmere-recognizer";
// Model and language live in the resource and not in the streaming request. After a change here,
// the next start finds the resource different and updates it.
constexpr const char* recognizerModel = "latest_short";
constexpr const char* recognizerLanguage = "en-US";
// How often a long-running operation is asked whether it is done, and for how long at most.
constexpr auto operationPollInterval = std::chrono::milliseconds(250);
// At one question per 250 ms this allows about 240 questions at most, fewer by the time that the
// calls themselves take.
constexpr auto operationLimit = std::chrono::seconds(60);

// A call about the recognizer resource, which may take resourceCallLimit at most.
class ResourceCall : public grpc::ClientContext {
public:
    // gRPC allows a context for one call only, so every call makes its own. The deadline is a
    // fixed moment counted from construction, so the object belongs right before its call.
    ResourceCall() { set_deadline(std::chrono::system_clock::now() + google::resourceCallLimit); }
};

// The project that the credentials file names, unless the setting names one.
Result<std::string> chooseProject(const settings::GoogleV2Recognizer& settings, const google::Credentials& credentials) {
    if (!settings.Project.empty()) return settings.Project;
    if (credentials.projectId.empty()) return makeError("the credentials file names no project_id");
    return credentials.projectId;
}

// The top-level model and languages of a resource that an older client made. Deprecated in
// favour of default_recognition_config, and apt to contradict it, they must stay empty. Named
// here rather than read through their accessors, which are marked deprecated.
const std::vector<std::string> deprecatedFields{"model", "language_codes"};

// True only if the default configuration holds exactly the wanted model and the single wanted
// language, and the deprecated fields are empty. A second language, or an old top-level model
// beside a correct configuration, makes it false and so leads to an update.
bool hasWantedModelAndLanguage(const speech::Recognizer& recognizer) {
    const speech::RecognitionConfig& config = recognizer.default_recognition_config();
    ::google::protobuf::FieldMask deprecated;
    for (const std::string& field : deprecatedFields) deprecated.add_paths(field);
    // The masked merge copies just the deprecated fields into an empty message. Unset fields take
    // no bytes when serialized, so a size of zero proves that both are empty.
    speech::Recognizer stale;
    ::google::protobuf::util::FieldMaskUtil::MergeMessageTo(recognizer, deprecated, {}, &stale);
    return config.model() == recognizerModel && config.language_codes_size() == 1 &&
           config.language_codes(0) == recognizerLanguage && stale.ByteSizeLong() == 0;
}

void setWantedModelAndLanguage(speech::Recognizer& recognizer) {
    speech::RecognitionConfig& config = *recognizer.mutable_default_recognition_config();
    config.set_model(recognizerModel);
    // Adding appends to the repeated field, so it is emptied first; hasWantedModelAndLanguage
    // accepts exactly one language.
    config.clear_language_codes();
    config.add_language_codes(recognizerLanguage);
}

// Prepares the resource once, then serves utterances on its own thread. An utterance may span
// several streams: words_ gathers across them and is emptied only when the utterance is handed to
// the selection.
class GoogleV2Task {
public:
    GoogleV2Task(messaging::Bus& bus, settings::GoogleV2Recognizer settings)
        : bus_(bus), settings_(std::move(settings)) {}

    void start() {
        log::Info("Recognizer: Google V2 config: {{Endpoint:{} Project:{}}}", settings_.Endpoint, settings_.Project);
        const Result<google::Credentials> credentials = google::readCredentials();
        if (!credentials) {
            task::failStart(bus_, makeError("Recognizer error creating Google client: {}", credentials.error()));
            return;
        }
        const Result<std::string> project = chooseProject(settings_, *credentials);
        if (!project) {
            task::failStart(bus_, makeError("Recognizer error finding the Google project: {}", project.error()));
            return;
        }
        const std::string parent = fmt::format("projects/{}/locations/global", *project);
        // For a project "demo" this gives
        // "projects/demo/locations/global/recognizers/voxmere-recognizer". It must be set before
        // prepareRecognizer and before any stream opens, since both address the resource by it.
        fullName_ = parent + "/recognizers/" + recognizerId;
        Result<std::shared_ptr<grpc::Channel>> channel = google::openChannel(settings_.Endpoint, *credentials);
        if (!channel) {
            task::failStart(bus_, makeError("Recognizer error creating Google client: {}", channel.error()));
            return;
        }
        client_ = speech::Speech::NewStub(*channel);
        // Creating and updating a recognizer return long-running operations, which are polled
        // through this separate service on the same channel.
        operations_ = longrunning::Operations::NewStub(*channel);
        // Blocks until the resource is usable, so readiness is announced only when streams can
        // refer to it.
        if (MaybeError error = prepareRecognizer(parent)) {
            task::failStart(bus_, *error);
            return;
        }
        task::sendReadiness(bus_, "\nGoogle Cloud Speech-to-Text V2 is ready.");
        task::serveRequests(
            bus_, selection_, messaging::RecognizerRequestType_Buffer,
            [this](messaging::RecognizerRequest& request) { handleBuffer(request.Buffer); }, {}, &quitHeard_);
        // Audio may still be under way when the loop ends. Cancelling first keeps finish from
        // waiting on a call whose sending side was never closed.
        if (stream_) {
            stream_->context.TryCancel();
            (void)finishStream();
        }
    }

private:
    // Gets the recognizer resource; creates it when missing, updates it when its model or
    // languages differ, and waits for either to finish.
    MaybeError prepareRecognizer(const std::string& parent) {
        speech::GetRecognizerRequest get;
        get.set_name(fullName_);
        speech::Recognizer recognizer;
        ResourceCall getCall;
        const grpc::Status got = client_->GetRecognizer(&getCall, get, &recognizer);
        // Tested before the general failure check, because a missing resource is the normal case
        // on a project's first use.
        if (got.error_code() == grpc::StatusCode::NOT_FOUND) {
            log::Info("Recognizer got not-found for Google recognizer, creating a new one");
            speech::CreateRecognizerRequest create;
            // Creation takes the parent and the id separately; together they form the same name
            // that fullName_ holds.
            create.set_parent(parent);
            create.set_recognizer_id(recognizerId);
            create.mutable_recognizer()->set_display_name(recognizerId);
            setWantedModelAndLanguage(*create.mutable_recognizer());
            longrunning::Operation operation;
            ResourceCall call;
            const grpc::Status created = client_->CreateRecognizer(&call, create, &operation);
            if (!created.ok()) return makeError("Recognizer error creating Google recognizer: {}", google::describe(created));
            return waitFor(operation, "create");
        }
        if (!got.ok()) return makeError("Recognizer error getting Google recognizer: {}", google::describe(got));
        // A resource that already fits is left alone, which saves the update and its wait on
        // ordinary starts.
        if (hasWantedModelAndLanguage(recognizer)) return std::nullopt;
        // Only the fields that the mask names change: the wanted configuration, and the
        // deprecated fields, which the request leaves empty and so clears.
        speech::UpdateRecognizerRequest update;
        // The name says which resource to update; it is not in the mask, so it is no change
        // itself.
        update.mutable_recognizer()->set_name(fullName_);
        setWantedModelAndLanguage(*update.mutable_recognizer());
        for (const std::string& field : deprecatedFields) update.mutable_update_mask()->add_paths(field);
        update.mutable_update_mask()->add_paths("default_recognition_config.model");
        update.mutable_update_mask()->add_paths("default_recognition_config.language_codes");
        longrunning::Operation operation;
        ResourceCall call;
        const grpc::Status updated = client_->UpdateRecognizer(&call, update, &operation);
        if (!updated.ok()) return makeError("Recognizer error updating Google recognizer: {}", google::describe(updated));
        return waitFor(operation, "update");
    }

    // Takes the operation as the starting call returned it and polls until it is done. One that is
    // done already is never polled. A poll that fails ends the wait at once with an error.
    MaybeError waitFor(longrunning::Operation operation, const char* kind) {
        // A steady clock keeps the limit right even if the system time is changed during the wait.
        const auto giveUpAt = std::chrono::steady_clock::now() + operationLimit;
        while (!operation.done()) {
            if (std::chrono::steady_clock::now() >= giveUpAt) {
                return makeError("Recognizer error for {} operation: not done within {} seconds", kind,
                                 operationLimit.count());
            }
            std::this_thread::sleep_for(operationPollInterval);
            longrunning::GetOperationRequest request;
            request.set_name(operation.name());
            ResourceCall call;
            // The answer overwrites the local operation, including the done flag that the loop
            // tests and the name that the next request uses.
            const grpc::Status status = operations_->GetOperation(&call, request, &operation);
            if (!status.ok()) return makeError("Recognizer error for {} operation: {}", kind, google::describe(status));
        }
        // Done means only finished: a failed operation is done too and carries its error here.
        if (operation.has_error()) {
            return makeError("Recognizer error for {} operation: {}", kind, operation.error().ShortDebugString());
        }
        return std::nullopt;
    }

    speech::StreamingRecognizeRequest configRequest() const {
        speech::StreamingRecognizeRequest request;
        // The resource supplies the model and the language, so the configuration below describes
        // little more than the audio format.
        request.set_recognizer(fullName_);
        speech::RecognitionConfig& config = *request.mutable_streaming_config()->mutable_config();
        // The buffers are bare samples without a header from which the service could detect the
        // format, so encoding, rate and channel count are spelled out.
        speech::ExplicitDecodingConfig& decoding = *config.mutable_explicit_decoding_config();
        decoding.set_encoding(speech::ExplicitDecodingConfig::LINEAR16);
        decoding.set_sample_rate_hertz(settings::AudioSampleRate);
        decoding.set_audio_channel_count(1);
        // Calling the mutable accessor is enough to make the features message present, with its
        // fields at their defaults.
        config.mutable_features();
        speech::SpeechAdaptation::AdaptationPhraseSet& phraseSet = *config.mutable_adaptation()->add_phrase_sets();
        phraseSet.mutable_inline_phrase_set()->set_boost(20.0f);
        return request;
    }

    // Ends the call, forgets the stream and says how the call ended.
    google::StreamEnding finishStream() {
        // Needs a live stream_. The ending is taken before the reset destroys the call and its
        // watch, and quit_, once true, stays true.
        const google::StreamEnding ending = stream_->finish();
        stream_.reset();
        quit_ = quit_ || ending.quit;
        return ending;
    }

    // A failed call's error, which ends the program; none while it ends anyway.
    void reportFailure(const std::string& what, const google::StreamEnding& ending) {
        if (ending.quit) return;
        bus_.ErrorChannel.send(makeError("Recognizer error {}: {}", what,
                                         ending.timedOut
                                             ? fmt::format("no answer within {} seconds", google::answerLimit.count())
                                             : google::describe(ending.status)));
    }

    // The first buffer without a stream opens one and sends the configuration; an empty buffer
    // ends the utterance, and any other is sent as audio. An empty buffer that finds no stream
    // opens one as well, since handleResponse needs it.
    void handleBuffer(const std::vector<std::uint8_t>& buffer) {
        if (quit_) return;
        if (!stream_) {
            stream_ = std::make_unique<Stream>(bus_, quitHeard_);
            stream_->call = client_->StreamingRecognize(&stream_->context);
            if (!stream_->call) {
                // A stream without a call must not stay behind: the next buffer would skip the
                // opening and write through a null pointer.
                stream_.reset();
                bus_.ErrorChannel.send(makeError("Recognizer error creating stream: the call could not be opened"));
                return;
            }
            if (!stream_->call->Write(configRequest())) {
                reportFailure("sending config data", finishStream());
                return;
            }
        }
        if (buffer.empty()) {
            handleResponse(true);
            return;
        }
        speech::StreamingRecognizeRequest request;
        request.set_audio(buffer.data(), buffer.size());
        if (stream_->call->Write(request)) return;
        // The service may have ended the stream early: its results are read either way, and
        // its status tells the end of the stream from a failure.
        readResults();
        // The words read so far stay in words_ and the next buffer opens a new stream. If "select
        // line" came from the first stream and "seven" comes from the second, the utterance
        // becomes "select line seven".
        const google::StreamEnding ending = finishStream();
        if (ending.status.ok()) {
            log::Verbose("Recognizer send data received EOF");
            log::Verbose("Recognizer partial result: {}", fmt::join(words_, " "));
        } else {
            reportFailure("sending audio data", ending);
        }
    }

    // Reads until the service has no more to send, appending to words_ without clearing it. The
    // caller must call finishStream afterwards to learn whether the stream ended well.
    void readResults() {
        speech::StreamingRecognizeResponse received;
        while (stream_->call->Read(&received)) {
            log::Verbose("Recognizer has {} results", received.results_size());
            for (const speech::StreamingRecognitionResult& result : received.results()) {
                log::Info("Recognizer service response: {}", result.ShortDebugString());
                // A result may come without alternatives, and asking for the first would then be
                // out of range.
                if (result.alternatives_size() == 0) continue;
                std::string lowered = result.alternatives(0).transcript();
                // The command words are ASCII; other letters pass unchanged.
                std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                std::istringstream transcript(lowered);
                // Splitting at whitespace drops leading and repeated spaces: " Select  Line" gives
                // "select" and "line", which are later joined by single spaces.
                for (std::string word; transcript >> word;) words_.push_back(word);
            }
        }
    }

    void handleResponse(bool completeUtterance) {
        log::Verbose("Recognizer handleResponse");
        log::Verbose("Recognizer closing sending side of stream");
        selection_.setResponseStart();
        // Set before the blocking reads, so that a service that stays silent is cut off after five
        // seconds instead of at the stream's deadline.
        stream_->awaitAnswer();
        // When the quit signal has cancelled the call, a failed close is expected and no error is
        // sent. Either way the reading and finishing below still run, as they release the stream.
        if (!stream_->call->WritesDone() && !stream_->watch->quitTaken()) {
            bus_.ErrorChannel.send(makeError("Recognizer error closing stream: the sending side is already closed"));
        }
        // The results are drained before finishStream, because the final status may not arrive
        // while messages are still unread.
        readResults();
        const google::StreamEnding ending = finishStream();
        if (ending.quit) return;
        if (ending.status.ok()) {
            log::Verbose("Recognizer EOF");
        } else {
            reportFailure("receiving stream", ending);
        }
        if (!completeUtterance) return;
        // All the words become a single candidate with a fixed confidence of 1.0; the service's
        // own confidences and further alternatives are not used.
        std::vector<response> responses{{.confidence = 1.0, .text = fmt::format("{}", fmt::join(words_, " "))}};
        // Emptied once the text has been built, or this utterance's words would open the next one.
        words_.clear();
        selection_.select(bus_, responses, 0);
    }

    messaging::Bus& bus_;
    Selection selection_;
    settings::GoogleV2Recognizer settings_;
    std::string fullName_;
    std::unique_ptr<speech::Speech::Stub> client_;
    std::unique_ptr<longrunning::Operations::Stub> operations_;
    // Where a stream's watch says that it took the quit signal.
    messaging::Channel<bool> quitHeard_{1};
    // Null while no call is open. Declared after quitHeard_ and the stubs, it is destroyed before
    // them.
    std::unique_ptr<Stream> stream_;
    std::vector<std::string> words_;
    bool quit_ = false;
};

class GoogleV2Recognizer final : public Recognizer {
public:
    explicit GoogleV2Recognizer(settings::GoogleV2Recognizer config) : config_(std::move(config)) {}
    void Start(messaging::Bus& bus, messaging::WaitGroup& waitGroup) override {
        // The task gets its own copy of the configuration and may outlast this object, but it
        // refers to the caller's bus, which must live until the task ends.
        task::launch(waitGroup, [&bus, config = config_] { GoogleV2Task(bus, config).start(); });
    }

private:
    settings::GoogleV2Recognizer config_;
};

}  // namespace

std::unique_ptr<Recognizer> createGoogleV2Recognizer(const settings::SettingsData& settings) {
    return std::make_unique<GoogleV2Recognizer>(settings.GoogleV2RecognizerConfig);
}

}  // namespace voxmere::recognizer
