#include "recognizer/factory.h"

#include "messaging/channels.h"
#include "recognizer/backends.h"
#include "settings/recognizer_names.h"

namespace voxmere::recognizer {
namespace {

class UnavailableRecognizer final : public Recognizer {
public:
    explicit UnavailableRecognizer(std::string name) : name_(std::move(name)) {}
    void Start(messaging::WaitGroup& waitGroup) override {
        task::launch(waitGroup, [name = name_] {
            messaging::ErrorChannel.send(
                makeError("Recognizer: the {} recognizer is not available in this build", name));
            task::waitForQuit();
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
    return newUnavailableRecognizer(name);
}

}  // namespace voxmere::recognizer
