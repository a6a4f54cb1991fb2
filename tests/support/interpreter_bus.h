#pragma once
// A bus of its own for an interpreter under test, with short names for the channels the tests
// read and feed.

#include <cstddef>

#include "messaging/bus.h"

namespace voxmere::support {

struct InterpreterBus {
    explicit InterpreterBus(std::size_t requestCapacity) : bus(requestCapacity) {}

    messaging::Bus bus;
    messaging::Channel<messaging::InterpreterRequest>& requests = bus.InterpreterChannel;
    messaging::Channel<bool>& quit = bus.InterpreterQuitChannel;
    messaging::Channel<messaging::UiRequest>& ui = bus.UiChannel;
    messaging::Channel<messaging::RecognizerRequest>& recognizer = bus.RecognizerChannel;
    messaging::Channel<messaging::MicrophoneRequest>& microphone = bus.MicrophoneChannel;
    messaging::Channel<messaging::MasterRequest>& master = bus.MasterChannel;
};

}  // namespace voxmere::support
