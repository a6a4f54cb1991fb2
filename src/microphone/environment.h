#pragma once
// Everything the microphone service reaches outside itself. The running program uses the
// process-wide channels; tests record what the service does.

#include <cstddef>
#include <cstdint>

#include "messaging/error.h"
#include "messaging/requests.h"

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

// The level meter and the dynamic settings belong to other services; they register their
// functions here before the microphone starts. Until then the level goes nowhere and the
// dynamic values are the ones read from the settings file.
using AmplitudeHandler = void (*)(int amplitude, bool isUtterance);
using SettingGetter = std::int64_t (*)();
void setAmplitudeHandler(AmplitudeHandler handler);
void setDynamicSettingGetters(SettingGetter threshold, SettingGetter gap);

// The process-wide channels and the registered functions.
Environment& globalEnvironment();

}  // namespace voxmere::microphone
