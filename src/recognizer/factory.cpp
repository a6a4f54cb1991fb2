#include "recognizer/factory.h"

#include "messaging/bus.h"
#include "recognizer/backends.h"
#include "settings/recognizer_names.h"

namespace voxmere::recognizer {
namespace {

class UnavailableRecognizer final : public Recognizer {
public:
    explicit UnavailableRecognizer(std::string name) : name_(std::move(name)) {}
    void Start(messaging::Bus& bus, messaging::WaitGroup& waitGroup) override {
        task::launch(waitGroup, [&bus, name = name_] {
            task::failStart(bus, makeError("Recognizer: the {} recognizer is not available in this build", name));
        });
    }

private:
    std::string name_;
};

}  // namespace

std::unique_ptr<Recognizer> newUnavailableRecognizer(const std::string& name) {
    return std::make_unique<UnavailableRecognizer>(name);
}

std::unique_ptr<Recognizer> NewRecognizer(const std::string& name) {
    const std::optional<settings::RecognizerKind> kind = settings::recognizerKind(name);
    if (kind == settings::RecognizerKind::Vosk) return newVoskRecognizer();
    if (kind == settings::RecognizerKind::WhisperCpp) return newWhisperCppRecognizer();
    if (kind == settings::RecognizerKind::Pocketsphinx) return newPocketsphinxRecognizer();
    return newUnavailableRecognizer(name);
}

}  // namespace voxmere::recognizer
