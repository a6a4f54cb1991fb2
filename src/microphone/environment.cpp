#include "microphone/environment.h"

#include <atomic>

#include "messaging/channels.h"
#include "settings/settings.h"

namespace voxmere::microphone {
namespace {

std::atomic<AmplitudeHandler> amplitudeHandler{nullptr};
std::atomic<SettingGetter> thresholdGetter{nullptr};
std::atomic<SettingGetter> gapGetter{nullptr};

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
    std::int64_t dynamicThreshold() override {
        if (SettingGetter getter = thresholdGetter.load()) return getter();
        return settings::Settings.MicrophoneThreshold;
    }
    std::int64_t dynamicGap() override {
        if (SettingGetter getter = gapGetter.load()) return getter();
        return settings::Settings.UtteranceGapMilliseconds;
    }
};

}  // namespace

void setAmplitudeHandler(AmplitudeHandler handler) { amplitudeHandler.store(handler); }

void setDynamicSettingGetters(SettingGetter threshold, SettingGetter gap) {
    thresholdGetter.store(threshold);
    gapGetter.store(gap);
}

Environment& globalEnvironment() {
    static GlobalEnvironment environment;
    return environment;
}

}  // namespace voxmere::microphone
