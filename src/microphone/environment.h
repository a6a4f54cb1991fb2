#pragma once
// Everything the microphone service reaches outside itself. The running program uses the
// process-wide channels; tests record what the service does.

#include <cstddef>
#include <cstdint>

#include "error/error.h"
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

// The process-wide channels, the dynamic settings and the UI service's level meter.
Environment& globalEnvironment();

}  // namespace voxmere::microphone
