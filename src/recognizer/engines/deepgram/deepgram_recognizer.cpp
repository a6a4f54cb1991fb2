// The Deepgram back end: streams each utterance's audio over one WebSocket that stays open across
// utterances, asks the service to finalize at the end of each, and selects among the merged final
// results on the socket's receiving thread.

#include "recognizer/registry.h"

#include <openssl/crypto.h>

#include <chrono>
#include <mutex>
#include <stop_token>

#include "log/log.h"
#include "messaging/bus.h"
#include "recognizer/engines/deepgram/deepgram_protocol.h"
#include "recognizer/engines/deepgram/live_socket.h"
#include "recognizer/quit_watch.h"
#include "settings/settings.h"

namespace voxmere::recognizer {
namespace {

using deepgram::LiveSocket;

// A numbered history text about one utterance, counted like the utterances themselves.
void reportUtteranceError(Selection& selection, messaging::Bus& bus, std::string_view what) {
    selection.numbered(bus, [&](int number) {
        bus.UiChannel.send(messaging::UiRequest{.Type = messaging::UiRequestType_UtteranceComplete,
                                                .Text = fmt::format("\n{}. Recognizer: ERROR: {}. ", number, what)});
    });
}

// What the service says, handled on the socket's receiving thread.
class DeepgramCallback {
public:
    DeepgramCallback(messaging::Bus& bus, Selection& selection, double minConfidence)
        : bus_(bus), selection_(selection), minConfidence_(minConfidence) {}

    void Message(std::string_view text) {
        deepgram::ServiceMessage message = deepgram::parseServiceMessage(text);
        std::visit([this](auto& parsed) { handle(parsed); }, message);
    }

    // Results of a socket that has ended belong to no utterance that can still complete, and its
    // Finalize messages are answered no more.
    void startOver() {
        gathered_.clear();
        finalizesAnswered_ = 0;
    }

    // Whether the service has answered this many Finalize messages of the socket.
    bool answered(int finalizes) const { return finalizesAnswered_ >= finalizes; }

private:
    void handle(deepgram::Results& results) {
        if (results.fromFinalize) ++finalizesAnswered_;
        if (results.alternatives.empty()) return reportUtteranceError(selection_, bus_, "Received no transcripts");
        // Interim results are off, so this is not expected.
        if (!results.isFinal) return reportUtteranceError(selection_, bus_, "Unfinished speech");
        gathered_.push_back(std::move(results.alternatives));
        // A final result of the service's own cutting: more follow for this utterance.
        if (!results.fromFinalize) return;
        log::Info("Recognizer: {} partial alternative lists", gathered_.size());
        std::vector<response> merged = deepgram::mergeAlternatives(gathered_);
        gathered_.clear();
        selection_.select(bus_, merged, minConfidence_);
    }
    void handle(const deepgram::Metadata& metadata) {
        log::Info("Recognizer: Callback Metadata: {}", metadata.fields);
    }
    void handle(const deepgram::SpeechStarted& started) {
        log::Info("Recognizer: Callback SpeechStarted: {}", started.fields);
    }
    void handle(const deepgram::UtteranceEnd& end) { log::Info("Recognizer: Callback UtteranceEnd: {}", end.fields); }
    void handle(const deepgram::ServiceError& error) {
        // The service's word on the utterance: its history line is this error.
        ++finalizesAnswered_;
        log::Info("Recognizer: Callback Error: {}", error.fields);
        reportUtteranceError(selection_, bus_, error.description);
    }
    void handle(const deepgram::UnhandledEvent& event) {
        log::Info("Recognizer: Callback UnhandledEvent: {}", event.raw);
    }

    messaging::Bus& bus_;
    Selection& selection_;
    const double minConfidence_;
    // The alternative lists of the final results since the last completed utterance.
    std::vector<std::vector<response>> gathered_;
    int finalizesAnswered_ = 0;
};

// How long the service may take to answer a Finalize: it flushes a moment of buffered audio, so a
// user expects the words, or word of a failure, within moments.
constexpr auto finalizeAnswerLimit = std::chrono::seconds(5);

class DeepgramTask {
public:
    DeepgramTask(messaging::Bus& bus, settings::DeepgramRecognizer config)
        : bus_(bus), config_(std::move(config)), callback_(bus, selection_, config_.MinConfidence) {}

    void start() {
        log::Info("Recognizer: Deepgram config: {}", deepgram::describeConfig(config_));
        auto endpoint = deepgram::serviceEndpoint(config_);
        if (!endpoint) {
            task::failStart(bus_, makeError("Recognizer: error creating client: {}", endpoint.error()));
            return;
        }
        options_.endpoint = std::move(endpoint).value();
        options_.authorization = "Token " + config_.SecretKey;
        task::sendReadiness(bus_, "\nDeepgram recognizer is ready.");
        task::serveRequests(
            bus_, selection_, messaging::RecognizerRequestType_Buffer,
            [this](messaging::RecognizerRequest& request) { handleBuffer(request.Buffer); }, {}, &quitHeard_);
        if (socket_) socket_->close();
    }

private:
    void handleBuffer(const std::vector<std::uint8_t>& buffer) {
        if (unusable_ || quit_) return;
        if (buffer.empty()) return finishUtterance();
        if (utteranceStarting_) {
            utteranceStarting_ = false;
            utteranceBroken_ = false;
            // A socket that the service closed (idle, network change) is replaced at the start of
            // an utterance, not mid-way.
            if ((!socket_ || !socket_->isOpen()) && !openSocket()) return;
        }
        // After one failed write the rest of the utterance would fail alike: one text says it.
        if (utteranceBroken_) return;
        if (MaybeError error = socket_->sendBinary(buffer)) {
            log::Info("Recognizer: could not send data: {}", *error);
            utteranceBroken_ = true;
            reportUtteranceError(selection_, bus_, "could not send data");
        }
    }

    void finishUtterance() {
        if (utteranceStarting_) return;  // no audio since the last end
        utteranceStarting_ = true;
        if (utteranceBroken_) return;
        selection_.setResponseStart();
        if (MaybeError error = socket_->sendText(deepgram::finalizeMessage)) {
            log::Info("Recognizer: could not finalize: {}", *error);
            reportUtteranceError(selection_, bus_, "could not finalize");
            return;
        }
        // A service that does not answer has the utterance's line say so, and the socket is
        // replaced at the next utterance.
        const int finalize = ++finalizesSent_;
        LiveSocket* socket = socket_.get();
        socket->runAfter(finalizeAnswerLimit, [this, socket, finalize] {
            if (callback_.answered(finalize)) return;
            log::Info("Recognizer: no answer to Finalize {} of the socket", finalize);
            reportUtteranceError(selection_, bus_,
                                 fmt::format("the service did not answer within {} seconds", finalizeAnswerLimit.count()));
            socket->abandon();
        });
    }

    bool openSocket() {
        const bool reconnecting = socket_ != nullptr;
        // Joins the old socket's receiving thread before anything else touches the callback.
        socket_.reset();
        callback_.startOver();
        finalizesSent_ = 0;
        // Connecting may take long on a bad network: the quit signal is heard meanwhile.
        std::stop_source stopConnecting;
        QuitWatch watch(bus_, quitHeard_, [&stopConnecting] { stopConnecting.request_stop(); });
        auto connected = LiveSocket::connect(
            options_,
            {.message = [this](std::string_view text) { callback_.Message(text); },
             .closed = [](const std::string& reason) { log::Info("Recognizer: Callback Close: {{Reason:{}}}", reason); }},
            stopConnecting.get_token());
        watch.end();
        if (watch.quitTaken()) {
            quit_ = true;
            return false;
        }
        if (connected) {
            socket_ = std::move(connected).value();
            log::Info("Recognizer: Callback open: {{Host:{} Port:{}}}", options_.endpoint.host, options_.endpoint.port);
            return true;
        }
        log::Info("Recognizer: could not connect: {}", connected.error());
        if (!reconnecting) {
            // Without a first connection the back end cannot work at all: the supervisor shows
            // the failure and keeps the program up with the microphone disabled.
            unusable_ = true;
            bus_.MasterChannel.send(messaging::MasterRequest{.Type = messaging::MasterRequestType_StartFailure,
                                                             .Text = "Recognizer: error connecting socket"});
            return false;
        }
        utteranceBroken_ = true;
        reportUtteranceError(selection_, bus_, "could not connect");
        return false;
    }

    messaging::Bus& bus_;
    Selection selection_;
    const settings::DeepgramRecognizer config_;
    deepgram::LiveSocketOptions options_;
    DeepgramCallback callback_;
    // Declared after the callback: the socket's receiving thread calls it until the socket ends.
    std::unique_ptr<LiveSocket> socket_;
    // Finalize messages sent on the socket.
    int finalizesSent_ = 0;
    // Where a watch says that it took the quit signal.
    messaging::Channel<bool> quitHeard_{1};
    bool utteranceStarting_ = true;
    bool utteranceBroken_ = false;
    bool unusable_ = false;
    bool quit_ = false;
};

class DeepgramRecognizer final : public Recognizer {
public:
    explicit DeepgramRecognizer(settings::DeepgramRecognizer config) : config_(std::move(config)) {}
    void Start(messaging::Bus& bus, messaging::WaitGroup& waitGroup) override {
        task::launch(waitGroup, [&bus, config = config_] {
            DeepgramTask(bus, config).start();
            // OpenSSL keeps state for each thread that used it, released when the thread ends.
            // This one is not waited for: its state goes before the supervisor hears that the
            // task ended, rather than racing the program's exit.
            OPENSSL_thread_stop();
        });
    }

private:
    settings::DeepgramRecognizer config_;
};

}  // namespace

std::unique_ptr<Recognizer> createDeepgramRecognizer(const settings::SettingsData& settings) {
    return std::make_unique<DeepgramRecognizer>(settings.DeepgramRecognizerConfig);
}

}  // namespace voxmere::recognizer
