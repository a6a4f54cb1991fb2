// The whisper.cpp back end: gathers an utterance's float samples and transcribes them in one
// call at its end.

#include <cstdio>
#include <optional>

#include "log/log.h"
#include "messaging/bus.h"
#include "recognizer/registry.h"
#include "recognizer/engines/whispercpp/whispercpp_api.h"
#include "recognizer/engines/whispercpp/whispercpp_transcript.h"
#include "settings/settings.h"

namespace voxmere::recognizer {
namespace {

// The text of a single segment, shown on the console; with no segment or several, the count is
// shown and the transcript is empty.
std::string singleSegmentTranscript(const std::vector<std::string>& segments) {
    if (segments.size() == 1) {
        fmt::print(stdout, "Whisper: transcript: \"{}\"\n", segments.front());
        // Flushed so that the line shows at once even when stdout is buffered.
        std::fflush(stdout);
        return segments.front();
    }
    fmt::print(stdout, "Whisper: received {} segments\n", segments.size());
    std::fflush(stdout);
    // handleWhisperTranscript drops an empty text, so no utterance goes out.
    return {};
}

// Lives on the task's own thread. start loads the model, then serves requests until the quit
// signal; handleBuffer gathers samples and, at the end of an utterance, passes the transcript on
// to the selection.
class WhisperCppTask {
public:
    WhisperCppTask(messaging::Bus& bus, std::string modelPath) : bus_(bus), modelPath_(std::move(modelPath)) {
        // Room for 10000 samples, 0.625 s at 16 kHz; longer utterances make it grow, and clear()
        // keeps the capacity for the next one.
        buffer_.reserve(10000);
    }

    void start() {
        bus_.UiChannel.send(
            messaging::UiRequest{.Type = messaging::UiRequestType_UtteranceComplete,
                                 .Text = "\nLoading Whisper speech recognition model..."});
        auto context = whispercpp::Context::Load(modelPath_);
        if (MaybeError error = context.maybeError()) {
            // Blocks until the quit signal has been received, so the task has only to return
            // afterwards.
            task::failStart(bus_, makeError("Recognizer: error creating model: {}", *error));
            return;
        }
        context_ = std::move(context).value();
        // Sent only once the model is loaded, because this also turns the microphone on.
        task::sendReadiness(bus_, " Ready.");
        task::serveRequests(bus_, selection_, messaging::RecognizerRequestType_BufferFloat32,
                            [this](messaging::RecognizerRequest& request) {
                                handleBuffer(request.BufferFloat32);
                            });
    }

private:
    // An empty request marks the end of the utterance. Requests of 1600, 1600 and 0 samples lead
    // to one transcription of 3200.
    void handleBuffer(const std::vector<float>& samples) {
        if (!samples.empty()) {
            buffer_.insert(buffer_.end(), samples.begin(), samples.end());
            return;
        }
        // An end without samples before it, such as a second empty request in a row, is ignored.
        if (buffer_.empty()) return;
        // Set before the transcription, so that the milliseconds that select shows include it.
        selection_.setResponseStart();
        // context_ holds a value here: requests are served only after a successful load.
        if (MaybeError error = context_->SendData(buffer_)) {
            // Dropped, or the next utterance would be transcribed together with this one.
            buffer_.clear();
            bus_.UiChannel.send(messaging::UiRequest{
                .Type = messaging::UiRequestType_UtteranceComplete,
                .Text = fmt::format("\nRecognizer: ERROR sending data to recognizer: {}. ",
                                    *error)});
            return;
        }
        handleWhisperTranscript(bus_, selection_, singleSegmentTranscript(context_->Segments()));
        buffer_.clear();
    }

    messaging::Bus& bus_;
    Selection selection_;
    std::string modelPath_;
    std::vector<float> buffer_;
    // Empty until start has loaded the model.
    std::optional<whispercpp::Context> context_;
};

class WhisperCppRecognizer final : public Recognizer {
public:
    explicit WhisperCppRecognizer(std::string modelPath) : modelPath_(std::move(modelPath)) {}
    void Start(messaging::Bus& bus, messaging::WaitGroup& waitGroup) override {
        // The path is copied, so the thread does not depend on this object; the bus is held by
        // reference and must outlive the task. Loading happens on the new thread, so Start does
        // not wait for it.
        task::launch(waitGroup, [&bus, path = modelPath_] { WhisperCppTask(bus, path).start(); });
    }

private:
    std::string modelPath_;
};

}  // namespace

// The model path is not checked here: a file that cannot be loaded is reported by the started
// task.
std::unique_ptr<Recognizer> createWhisperCppRecognizer(const settings::SettingsData& settings) {
    return std::make_unique<WhisperCppRecognizer>(settings.WhisperCppRecognizerConfig.Model);
}

}  // namespace voxmere::recognizer
