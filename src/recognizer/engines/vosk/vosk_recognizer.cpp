// The Vosk back end: loads the model, feeds each utterance's 16-bit audio to one Vosk recognizer
// and selects among the alternatives of its final result.

#include <optional>

#include "log/log.h"
#include "messaging/bus.h"
#include "recognizer/registry.h"
#include "recognizer/command_end.h"
#include "recognizer/engines/vosk/vosk_api.h"
#include "recognizer/engines/vosk/vosk_result.h"
#include "settings/settings.h"

namespace voxmere::recognizer {
namespace {

class VoskTask {
public:
    VoskTask(messaging::Bus& bus, std::string modelPath, bool endUtteranceOnCommand)
        : bus_(bus), modelPath_(std::move(modelPath)), commandEnd_(endUtteranceOnCommand) {}

    void start() {
        bus_.UiChannel.send(messaging::UiRequest{
            .Type = messaging::UiRequestType_UtteranceComplete,
            .Text = "\nLoading Vosk speech recognition model, this may take a minute..."});
        // The library's own chatter on stderr, errors included, would only confuse the log.
        vosk::SetLogLevel(-3);
        auto model = vosk::Model::NewModel(modelPath_);
        if (MaybeError error = model.maybeError()) {
            task::failStart(bus_, makeError("Recognizer: error creating model: {}", *error));
            return;
        }
        model_ = std::move(model).value();
        task::sendReadiness(bus_, " Ready.");
        task::serveRequests(bus_, selection_, messaging::RecognizerRequestType_Buffer,
                            [this](messaging::RecognizerRequest& request) {
                                handleBuffer(request.Buffer);
                            },
                            [this](const messaging::SpeechVocabulary& vocabulary) {
                                commandEnd_.setVocabulary(vocabulary);
                            });
        // Freed only here, after the last utterance: the recognizer refers to the model.
        recognizer_.reset();
        model_.reset();
    }

private:
    void handleBuffer(const std::vector<std::uint8_t>& buffer) {
        if (!recognizer_) {
            auto created = vosk::Recognizer::NewRecognizer(*model_, settings::AudioSampleRate);
            if (MaybeError error = created.maybeError()) {
                bus_.UiChannel.send(messaging::UiRequest{
                    .Type = messaging::UiRequestType_UtteranceComplete,
                    .Text = fmt::format("\nRecognizer: ERROR creating vosk recognizer: {}. ",
                                        *error)});
                // The dropped buffer still counts: the microphone counted it.
                if (buffer.empty()) {
                    commandEnd_.utteranceEnded();
                } else {
                    (void)commandEnd_.bufferFed({});
                }
                return;
            }
            recognizer_ = std::move(created).value();
            recognizer_->SetWords(1);
            recognizer_->SetMaxAlternatives(5);
        }
        if (!buffer.empty()) {
            // Vosk's own end-of-speech signal is not used: the microphone decides.
            (void)recognizer_->AcceptWaveform(buffer);
            tellCommandHeard();
            return;
        }
        commandEnd_.utteranceEnded();
        handleResponse();
    }

    void tellCommandHeard() {
        const std::string partial =
            commandEnd_.wanted() ? parseVoskPartialResult(recognizer_->PartialResult()) : std::string();
        if (auto heard = commandEnd_.bufferFed(partial)) bus_.CommandHeardChannel.send(*heard);
    }

    void handleResponse() {
        selection_.setResponseStart();
        // Read in place: the text stays in the library's buffer until the next call.
        const std::string_view json = recognizer_->FinalResult();
        log::Verbose("Recognizer: final result:\n{}", json);
        std::vector<response> responses = parseVoskFinalResult(json);
        if (responses.empty()) {
            log::Info("Recognizer: no results");
            return;
        }
        selection_.select(bus_, responses, 0);
    }

    messaging::Bus& bus_;
    Selection selection_;
    std::string modelPath_;
    CommandEndWatch commandEnd_;
    // Declared in this order so that the recognizer is freed before the model.
    std::optional<vosk::Model> model_;
    std::optional<vosk::Recognizer> recognizer_;
};

class VoskRecognizer final : public Recognizer {
public:
    explicit VoskRecognizer(const settings::SettingsData& settings)
        : modelPath_(settings.VoskRecognizerConfig.Model), endUtteranceOnCommand_(settings.EndUtteranceOnCommand) {}
    void Start(messaging::Bus& bus, messaging::WaitGroup& waitGroup) override {
        task::launch(waitGroup, [&bus, path = modelPath_, endUtteranceOnCommand = endUtteranceOnCommand_] {
            VoskTask(bus, path, endUtteranceOnCommand).start();
        });
    }

private:
    std::string modelPath_;
    bool endUtteranceOnCommand_;
};

}  // namespace

std::unique_ptr<Recognizer> createVoskRecognizer(const settings::SettingsData& settings) {
    return std::make_unique<VoskRecognizer>(settings);
}

}  // namespace voxmere::recognizer
