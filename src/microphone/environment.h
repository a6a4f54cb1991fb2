#pragma once
// Everything the microphone service sends outside itself. The running program sends on the bus;
// tests record what the service does.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "error/error.h"
#include "messaging/bus.h"
#include "messaging/requests.h"
#include "settings/dynamic.h"

namespace voxmere::microphone {

class Environment {
public:
    virtual ~Environment() = default;
    virtual void sendToRecognizer(messaging::RecognizerRequest request) = 0;
    // Requests waiting for the recognizer right now.
    virtual std::size_t recognizerQueueLength() = 0;
    virtual void sendToUi(messaging::UiRequest request) = 0;
    virtual void sendToInterpreter(messaging::InterpreterRequest request) = 0;
    virtual void sendError(Error error) = 0;
    // The level meter of the toolbar.
    virtual void updateAmplitude(int amplitude, bool isUtterance) = 0;
    // The threshold and gap as the setup window last saved them.
    virtual std::int64_t dynamicThreshold() = 0;
    virtual std::int64_t dynamicGap() = 0;
};

// The bus's channels and the dynamic settings (which must outlive it).
class BusEnvironment final : public Environment {
public:
    BusEnvironment(messaging::Bus& bus, const settings::DynamicSettings& dynamicSettings)
        : bus_(bus), dynamicSettings_(dynamicSettings) {}
    void sendToRecognizer(messaging::RecognizerRequest request) override;
    std::size_t recognizerQueueLength() override;
    void sendToUi(messaging::UiRequest request) override;
    void sendToInterpreter(messaging::InterpreterRequest request) override;
    void sendError(Error error) override;
    void updateAmplitude(int amplitude, bool isUtterance) override;
    std::int64_t dynamicThreshold() override;
    std::int64_t dynamicGap() override;

private:
    messaging::Bus& bus_;
    const settings::DynamicSettings& dynamicSettings_;
    // The level last sent: the toolbar already shows it, and in a quiet room the same level comes
    // ten times a second, each one a wake-up of the UI task and the window thread for nothing.
    std::optional<messaging::MicrophoneLevel> shownLevel_;
};

}  // namespace voxmere::microphone
