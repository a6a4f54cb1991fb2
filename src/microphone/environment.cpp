#include "microphone/environment.h"

#include <atomic>

#include "messaging/channels.h"
#include "settings/dynamic.h"

namespace voxmere::microphone {
namespace {

std::atomic<AmplitudeHandler> amplitudeHandler{nullptr};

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
        if (AmplitudeHandler handler = amplitudeHandler.load()) handler(amplitude, isUtterance);
    }
    std::int64_t dynamicThreshold() override { return settings::GetDynamicThreshold(); }
    std::int64_t dynamicGap() override { return settings::GetDynamicGap(); }
};

}  // namespace

void setAmplitudeHandler(AmplitudeHandler handler) { amplitudeHandler.store(handler); }

Environment& globalEnvironment() {
    static GlobalEnvironment environment;
    return environment;
}

}  // namespace voxmere::microphone
