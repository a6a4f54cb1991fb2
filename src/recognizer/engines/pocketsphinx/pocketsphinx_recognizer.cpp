// The PocketSphinx back end: loads the model, keeps a grammar of what can be said now, decodes
// each utterance's 16-bit audio as it comes, and when it ends drops unsure command decodes with a
// history line and selects among the alternatives of the others.

#include <optional>

#include "log/log.h"
#include "messaging/bus.h"
#include "recognizer/registry.h"
#include "recognizer/command_end.h"
#include "recognizer/engines/pocketsphinx/pocketsphinx_files.h"
#include "recognizer/engines/pocketsphinx/sphinx_engine.h"
#include "settings/settings.h"

namespace voxmere::recognizer {

// The defaults are resolved first, so their failure is returned even when the settings name all
// three paths. Each path is replaced on its own: a configured dictionary alone still goes with the
// default acoustic and language models.
Result<pocketsphinx::DecoderFiles> pocketsphinxFiles(const settings::PocketsphinxRecognizer& config) {
    auto files = defaultPocketsphinxFiles();
    if (!files) return files.error();
    if (!config.Model.empty()) files->acousticModel = config.Model;
    if (!config.Dictionary.empty()) files->dictionary = config.Dictionary;
    if (!config.LanguageModel.empty()) files->languageModel = config.LanguageModel;
    return files;
}

namespace {

// The set iterates in sorted order, so "open" and "close" give "close, open"; an empty set gives
// an empty text.
std::string joined(const std::set<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : ", ") + word;
    return text;
}

// One run of the recognizer. The handlers use engine_ without testing it, which holds because
// start() fills it before it begins to serve requests.
class PocketsphinxTask {
public:
    PocketsphinxTask(messaging::Bus& bus, settings::PocketsphinxRecognizer config, bool endUtteranceOnCommand)
        : bus_(bus), config_(std::move(config)), commandEnd_(endUtteranceOnCommand) {}

    void start() {
        bus_.UiChannel.send(messaging::UiRequest{.Type = messaging::UiRequestType_UtteranceComplete,
                                                 .Text = "\nLoading PocketSphinx speech recognition model..."});
        auto files = pocketsphinxFiles(config_);
        // Both branches give the same result type, so missing files and a failed load share the
        // error path below; without files no load is tried.
        Result<SphinxEngine> engine =
            files ? SphinxEngine::load({.decoder = *files, .extraDictionary = config_.ExtraDictionary})
                  : Result<SphinxEngine>(files.error());
        if (!engine) {
            task::failStart(bus_, makeError("Recognizer: error loading pocketsphinx model: {}", engine.error()));
            return;
        }
        engine_.emplace(std::move(engine).value());
        task::sendReadiness(bus_, " Ready.");
        task::serveRequests(
            bus_, selection_, messaging::RecognizerRequestType_Buffer,
            [this](messaging::RecognizerRequest& request) { handleBuffer(request.Buffer); },
            [this](const messaging::SpeechVocabulary& vocabulary) {
                // Set before the engine's vocabulary, so the watch has the new one even when the
                // engine fails to prepare it and handleVocabulary returns early.
                commandEnd_.setVocabulary(vocabulary);
                handleVocabulary(vocabulary);
            });
    }

private:
    // Tells the user about two outcomes: a failure to prepare the vocabulary, and words the
    // dictionary lacks. Neither ends the task.
    void handleVocabulary(const messaging::SpeechVocabulary& vocabulary) {
        auto missing = engine_->setVocabulary(vocabulary);
        if (!missing) {
            showError(fmt::format("\nRecognizer: ERROR preparing what can be heard: {}. ", missing.error()));
            return;
        }
        if (missing->empty()) return;
        const std::string words = joined(*missing);
        log::Info("Recognizer: these words are not in the pocketsphinx dictionary: {}", words);
        showError(fmt::format("\nRecognizer: these words are not in the dictionary and cannot be heard: {}. "
                              "Rename the commands that use them, or add them to the extra dictionary. ",
                              words));
    }

    // A buffer with bytes is audio of the open utterance; an empty one marks its end and leads to
    // the result.
    void handleBuffer(const std::vector<std::uint8_t>& buffer) {
        if (!buffer.empty()) {
            samples_.clear();
            // Joins two bytes into a sample, low byte first: 0x34 0x12 gives 0x1234, and 0xFF 0xFF
            // gives 65535, which the cast turns into -1. An odd last byte is dropped, so 5 bytes
            // give 2 samples.
            for (std::size_t i = 0; i + 1 < buffer.size(); i += 2) {
                samples_.push_back(static_cast<std::int16_t>(buffer[i] | (buffer[i + 1] << 8)));
            }
            // A failed feed is only logged: the utterance stays open, and the empty buffer still
            // runs finish().
            if (MaybeError error = engine_->feed(samples_)) {
                log::Info("Recognizer: decoding along with the audio failed: {}", *error);
            }
            // The words so far are fetched from the decoder only when the watch wants them, but
            // bufferFed is told of each audio buffer, with an empty text otherwise.
            if (auto heard = commandEnd_.bufferFed(commandEnd_.wanted() ? engine_->wordsSoFar() : std::string())) {
                bus_.CommandHeardChannel.send(*heard);
            }
            return;
        }
        // Comes before the early returns below, so the watch learns of the end even when decoding
        // fails or gives nothing.
        commandEnd_.utteranceEnded();
        selection_.setResponseStart();
        auto recognition = engine_->finish();
        if (!recognition) {
            showError(fmt::format("\nRecognizer: ERROR decoding: {}. ", recognition.error()));
            return;
        }
        // Tested before the responses, so a rejected decode never reaches the selection.
        if (!recognition->rejected.empty()) {
            log::Info("Recognizer: not sure enough of \"{}\", ignored", recognition->rejected);
            showError(fmt::format("\nRecognizer: not sure of \"{}\", ignored. ", recognition->rejected));
            return;
        }
        if (recognition->responses.empty()) {
            log::Info("Recognizer: no results");
            return;
        }
        selection_.select(bus_, recognition->responses, 0);
    }

    void showError(std::string text) {
        bus_.UiChannel.send(
            messaging::UiRequest{.Type = messaging::UiRequestType_UtteranceComplete, .Text = std::move(text)});
    }

    messaging::Bus& bus_;
    Selection selection_;
    settings::PocketsphinxRecognizer config_;
    // Empty until the model has loaded.
    std::optional<SphinxEngine> engine_;
    // The buffer being fed, as samples; kept to reuse its memory.
    std::vector<std::int16_t> samples_;
    CommandEndWatch commandEnd_;
};

class PocketsphinxRecognizer final : public Recognizer {
public:
    explicit PocketsphinxRecognizer(const settings::SettingsData& settings)
        : config_(settings.PocketsphinxRecognizerConfig), endUtteranceOnCommand_(settings.EndUtteranceOnCommand) {}
    void Start(messaging::Bus& bus, messaging::WaitGroup& waitGroup) override {
        // The task captures copies of the settings rather than this object, so it does not depend
        // on the recognizer's lifetime. The bus is captured by reference and must outlive the
        // task.
        task::launch(waitGroup, [&bus, config = config_, endUtteranceOnCommand = endUtteranceOnCommand_] {
            PocketsphinxTask(bus, config, endUtteranceOnCommand).start();
        });
    }

private:
    settings::PocketsphinxRecognizer config_;
    bool endUtteranceOnCommand_;
};

}  // namespace

std::unique_ptr<Recognizer> createPocketsphinxRecognizer(const settings::SettingsData& settings) {
    return std::make_unique<PocketsphinxRecognizer>(settings);
}

}  // namespace voxmere::recognizer
