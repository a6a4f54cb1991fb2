// The whisper.cpp back end: gathers an utterance's float samples and transcribes them in one
// call at its end.

#include <cstdio>
#include <optional>

#include "log/log.h"
#include "messaging/channels.h"
#include "recognizer/backends.h"
#include "recognizer/whispercpp/whispercpp_api.h"
#include "recognizer/whispercpp_transcript.h"
#include "settings/settings.h"

namespace voxmere::recognizer {
namespace {

// The text of a single segment, shown on the console; with no segment or several, the count is
// shown and the transcript is empty.
std::string singleSegmentTranscript(const std::vector<std::string>& segments) {
    if (segments.size() == 1) {
        fmt::print(stdout, "Whisper: transcript: \"{}\"\n", segments.front());
        std::fflush(stdout);
        return segments.front();
    }
    fmt::print(stdout, "Whisper: received {} segments\n", segments.size());
    std::fflush(stdout);
    return {};
}

// One engine task: start() loads the model, reports readiness and then serves requests until it is
// told to quit. The members have no lock, as they are meant for that one task.
class WhisperCppTask {
public:
    explicit WhisperCppTask(std::string modelPath) : modelPath_(std::move(modelPath)) {
        // Makes room for 10000 samples up front; longer utterances let the buffer grow, and
        // clear() keeps the capacity for the next one.
        buffer_.reserve(10000);
    }

    void start() {
        messaging::UiChannel.send(
            messaging::UiRequest{.Type = messaging::UiRequestType_UtteranceComplete,
                                 .Text = "\nLoading Whisper speech recognition model..."});
        auto context = whispercpp::Context::Load(modelPath_);
        if (MaybeError error = context.maybeError()) {
            messaging::ErrorChannel.send(makeError("Recognizer: error creating model: {}", *error));
            // The task stays until the quit signal instead of ending here, and never reaches the
            // serving loop without a context.
            task::waitForQuit();
            return;
        }
        // Must come before the loop below, because handleBuffer uses context_ without checking
        // that it is set.
        context_ = std::move(context).value();
        task::sendReadiness(" Ready.");
        task::serveRequests(messaging::RecognizerRequestType_BufferFloat32,
                            [this](messaging::RecognizerRequest& request) {
                                handleBuffer(request.BufferFloat32);
                            });
    }

private:
    // Samples are only gathered until an empty buffer marks the end. Chunks of 1600 and 1600
    // samples followed by an empty one give a single transcription of 3200.
    void handleBuffer(const std::vector<float>& samples) {
        if (!samples.empty()) {
            buffer_.insert(buffer_.end(), samples.begin(), samples.end());
            return;
        }
        // An end mark with nothing gathered leaves the engine and the response time alone.
        if (buffer_.empty()) return;
        // Set just before the blocking call, so that the reported time covers the transcription
        // and not the speaking.
        setResponseStart();
        if (MaybeError error = context_->SendData(buffer_)) {
            // Dropped, or the next utterance would be transcribed together with this one.
            buffer_.clear();
            messaging::UiChannel.send(messaging::UiRequest{
                .Type = messaging::UiRequestType_UtteranceComplete,
                .Text = fmt::format("\nRecognizer: ERROR sending data to recognizer: {}. ",
                                    *error)});
            return;
        }
        // With no segment or several, the handler is still called, with an empty transcript.
        handleWhisperTranscript(singleSegmentTranscript(context_->Segments()));
        buffer_.clear();
    }

    std::string modelPath_;
    std::vector<float> buffer_;
    // Empty until start() has loaded the model.
    std::optional<whispercpp::Context> context_;
};

class WhisperCppRecognizer final : public Recognizer {
public:
    void Start(messaging::WaitGroup& waitGroup) override {
        // The path is copied into the closure, so the task does not depend on this object, which
        // may be gone by then. The temporary task object inside lives until its start() returns.
        task::launch(waitGroup, [path = settings::Settings.WhisperCppRecognizerConfig.Model] {
            WhisperCppTask(path).start();
        });
    }
};

}  // namespace

std::unique_ptr<Recognizer> newWhisperCppRecognizer() {
    return std::make_unique<WhisperCppRecognizer>();
}

}  // namespace voxmere::recognizer
