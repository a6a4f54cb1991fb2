#include "microphone/environment.h"

#include "messaging/channels.h"
#include "settings/dynamic.h"
#include "ui/ui.h"

namespace voxmere::microphone {
namespace {

class GlobalEnvironment final : public Environment {
public:
    void sendToRecognizer(messaging::RecognizerRequest request) override {
        messaging::RecognizerChannel.send(std::move(request));
    }
    std::size_t recognizerQueueLength() override { return messaging::RecognizerChannel.size(); }
    void sendToUi(messaging::UiRequest request) override {
        messaging::UiChannel.send(std::move(request));
    }
    void sendToInterpreter(messaging::InterpreterRequest request) override {
        messaging::InterpreterChannel.send(std::move(request));
    }
    void sendError(Error error) override { messaging::ErrorChannel.send(std::move(error)); }
    void updateAmplitude(int amplitude, bool isUtterance) override {
        ui::UpdateAmplitude(amplitude, isUtterance);
    }
    std::int64_t dynamicThreshold() override { return settings::GetDynamicThreshold(); }
    std::int64_t dynamicGap() override { return settings::GetDynamicGap(); }
};

}  // namespace

Environment& globalEnvironment() {
    static GlobalEnvironment environment;
    return environment;
}

}  // namespace voxmere::microphone
