// The Google Speech V1 back end: one streaming recognition call per utterance, opened at its
// first buffer; every result goes through selectResponse.

#include <fmt/format.h>

#include <memory>
#include <vector>

#include "google/cloud/speech/v1/cloud_speech.grpc.pb.h"
#include "log/log.h"
#include "messaging/bus.h"
#include "recognizer/registry.h"
#include "recognizer/engines/google/google_client.h"
#include "settings/settings.h"

namespace voxmere::recognizer {
namespace {

namespace speech = ::google::cloud::speech::v1;

using Stream = google::WatchedStream<speech::StreamingRecognizeRequest, speech::StreamingRecognizeResponse>;

// Trailing silence makes the service finish short utterances promptly.
constexpr int shortUtteranceBuffers = 3 * settings::AudioBuffersPerSecond;
// One buffer's worth of zero samples, sized in bytes: samples per buffer times bytes per sample.
const std::vector<std::uint8_t> silentBuffer(settings::AudioSamplesPerBuffer * settings::AudioByteDepth, 0);

// The API wants the configuration alone in a stream's first message and audio in those after it,
// so openStream writes this before any buffer.
speech::StreamingRecognizeRequest configRequest(const settings::GoogleV1Recognizer& settings) {
    speech::StreamingRecognizeRequest request;
    speech::StreamingRecognitionConfig& streaming = *request.mutable_streaming_config();
    speech::RecognitionConfig& config = *streaming.mutable_config();
    config.set_encoding(speech::RecognitionConfig::LINEAR16);
    config.set_sample_rate_hertz(settings::AudioSampleRate);
    config.set_language_code("en-US");
    config.set_max_alternatives(5);
    config.mutable_enable_spoken_punctuation()->set_value(false);
    config.set_model(settings.Model);
    streaming.set_single_utterance(false);
    // Without interim results each result that arrives is final, which lets handleResponse pass
    // every one on to the selection.
    streaming.set_interim_results(false);
    return request;
}

// Serves one utterance at a time on its own thread. stream_ is set from an utterance's first
// buffer until finishStream; utteranceFailed_ makes the rest of a failed utterance be skipped, and
// quit_ stops all further work.
class GoogleV1Task {
public:
    GoogleV1Task(messaging::Bus& bus, settings::GoogleV1Recognizer settings)
        : bus_(bus), settings_(std::move(settings)) {}

    void start() {
        log::Info("Recognizer: Google V1 config: {{Model:{} Endpoint:{}}}", settings_.Model, settings_.Endpoint);
        const Result<google::Credentials> credentials = google::readCredentials();
        if (!credentials) {
            task::failStart(bus_, makeError("Recognizer: error creating client: {}", credentials.error()));
            return;
        }
        Result<std::shared_ptr<grpc::Channel>> channel = google::openChannel(settings_.Endpoint, *credentials);
        if (!channel) {
            task::failStart(bus_, makeError("Recognizer: error creating client: {}", channel.error()));
            return;
        }
        client_ = speech::Speech::NewStub(*channel);
        task::sendReadiness(bus_, "\nGoogle Cloud Speech-to-Text V1 is ready.");
        // The request loop and each stream's watch get the same quitHeard_, so that a quit signal
        // taken by the watch can still reach the loop.
        task::serveRequests(
            bus_, selection_, messaging::RecognizerRequestType_Buffer,
            [this](messaging::RecognizerRequest& request) { handleBuffer(request.Buffer); }, {}, &quitHeard_);
        // The loop can end in the middle of an utterance. The call is cancelled first, because
        // finish waits for the final status and the service would still be expecting audio.
        if (stream_) {
            stream_->context.TryCancel();
            (void)finishStream();
        }
    }

private:
    void reportUtteranceError(const std::string& what, const std::string& error) {
        // A failed utterance takes a number from the shared sequence too, so the history shows a
        // line such as "7. Recognizer: ERROR closing stream: ..." in its place.
        const int number = bus_.utterances.next();
        bus_.UiChannel.send(messaging::UiRequest{
            .Type = messaging::UiRequestType_UtteranceComplete,
            .Text = fmt::format("\n{}. Recognizer: ERROR {}: {}. ", number, what, error)});
    }

    // Ends the call, forgets the stream and says how the call ended.
    google::StreamEnding finishStream() {
        // Needs a live stream_. The ending is copied out before the reset destroys the call, and
        // quit_ is only ever raised here, so a later ending cannot undo it.
        const google::StreamEnding ending = stream_->finish();
        stream_.reset();
        quit_ = quit_ || ending.quit;
        return ending;
    }

    // A failed call's history line; none while the program ends.
    void reportFailure(const std::string& what, const google::StreamEnding& outcome) {
        if (outcome.quit) return;
        reportUtteranceError(what, outcome.timedOut ? fmt::format("no answer within {} seconds", google::answerLimit.count())
                                                    : google::describe(outcome.status));
    }

    // An empty buffer marks the end of the utterance. Any other buffer is audio, and the first one
    // opens the stream.
    void handleBuffer(const std::vector<std::uint8_t>& buffer) {
        if (quit_) return;
        const bool utteranceEnds = buffer.empty();
        // The failure has its line; the rest of the utterance could only fail alike.
        if (utteranceFailed_) {
            // The mark falls only with the empty buffer. If the first of two audio buffers fails,
            // the second is dropped, the empty one clears the mark, and the next buffer opens a
            // new stream.
            utteranceFailed_ = !utteranceEnds;
            return;
        }
        if (!stream_ && !openStream()) {
            utteranceFailed_ = !utteranceEnds;
            return;
        }
        if (!utteranceEnds) {
            sendBuffer(buffer);
            return;
        }
        // Fewer than three seconds of buffers get one more second of silence. At 10 buffers per
        // second the threshold would be 30, so 12 buffers would be followed by 10 silent ones. The
        // count is tested once, before the silence itself raises it.
        if (bufferCount_ < shortUtteranceBuffers) {
            for (int i = 0; i < settings::AudioBuffersPerSecond; ++i) sendBuffer(silentBuffer);
        }
        handleResponse();
        // A failure while sending the silence sets the mark although the utterance is already
        // over; left set, it would swallow the whole next utterance.
        utteranceFailed_ = false;
    }

    bool openStream() {
        stream_ = std::make_unique<Stream>(bus_, quitHeard_);
        stream_->call = client_->StreamingRecognize(&stream_->context);
        if (!stream_->call) {
            stream_.reset();
            reportUtteranceError("creating stream", "the call could not be opened");
            return false;
        }
        if (!stream_->call->Write(configRequest(settings_))) {
            // A refused connection or failed handshake shows here, with the reason in the status.
            reportFailure("sending config data", finishStream());
            return false;
        }
        bufferCount_ = 0;
        return true;
    }

    void sendBuffer(const std::vector<std::uint8_t>& buffer) {
        // A failed write resets stream_, yet the silence loop in handleBuffer keeps calling, so
        // the remaining calls must do nothing.
        if (!stream_) return;
        speech::StreamingRecognizeRequest request;
        request.set_audio_content(buffer.data(), buffer.size());
        if (!stream_->call->Write(request)) {
            stream_->call->WritesDone();
            reportFailure("sending audio data", finishStream());
            utteranceFailed_ = true;
        }
        ++bufferCount_;
    }

    void handleResponse() {
        log::Verbose("Recognizer: handleResponse");
        log::Verbose("Recognizer: closing sending side of stream");
        if (!stream_) return;
        selection_.setResponseStart();
        // The limit starts before the first blocking read; otherwise a silent service would hold
        // the thread until the stream's own 60-second deadline.
        stream_->awaitAnswer();
        if (!stream_->call->WritesDone()) {
            reportFailure("closing stream", finishStream());
            return;
        }
        speech::StreamingRecognizeResponse received;
        // Read returns false both at a regular end and after a failure; only the status from
        // finishStream tells them apart.
        while (stream_->call->Read(&received)) {
            log::Info("Recognizer: {} results", received.results_size());
            for (const speech::StreamingRecognitionResult& result : received.results()) {
                log::Info("Recognizer: result: {}", result.ShortDebugString());
                std::vector<response> responses;
                for (const speech::SpeechRecognitionAlternative& alternative : result.alternatives()) {
                    responses.push_back({.confidence = alternative.confidence(), .text = alternative.transcript()});
                }
                // Each result is selected by itself, with all its alternatives as candidates, so
                // an utterance that yields two results leads to two selections.
                selection_.select(bus_, responses, 0);
            }
        }
        const google::StreamEnding outcome = finishStream();
        if (outcome.status.ok()) {
            log::Info("Recognizer: EOF");
        } else {
            reportFailure("receiving response", outcome);
        }
    }

    messaging::Bus& bus_;
    Selection selection_;
    settings::GoogleV1Recognizer settings_;
    std::unique_ptr<speech::Speech::Stub> client_;
    // Where a stream's watch says that it took the quit signal.
    messaging::Channel<bool> quitHeard_{1};
    // Null between utterances. Declared after quitHeard_, it is destroyed before the channel that
    // its watch was given.
    std::unique_ptr<Stream> stream_;
    int bufferCount_ = 0;
    // The current utterance has failed and its line is shown.
    bool utteranceFailed_ = false;
    bool quit_ = false;
};

class GoogleV1Recognizer final : public Recognizer {
public:
    explicit GoogleV1Recognizer(settings::GoogleV1Recognizer config) : config_(std::move(config)) {}
    void Start(messaging::Bus& bus, messaging::WaitGroup& waitGroup) override {
        // The configuration is copied into the task, which therefore does not depend on this
        // object's lifetime. The bus is held by reference and must outlive the task.
        task::launch(waitGroup, [&bus, config = config_] { GoogleV1Task(bus, config).start(); });
    }

private:
    settings::GoogleV1Recognizer config_;
};

}  // namespace

std::unique_ptr<Recognizer> createGoogleV1Recognizer(const settings::SettingsData& settings) {
    return std::make_unique<GoogleV1Recognizer>(settings.GoogleV1RecognizerConfig);
}

}  // namespace voxmere::recognizer
