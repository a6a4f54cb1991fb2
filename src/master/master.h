#pragma once
// The supervisor: reads the settings, starts the services in order, waits for a quit request or
// an error, stops the services in order and waits for every task to end.

#include <functional>

#include "error/error.h"
#include "messaging/bus.h"
#include "messaging/wait_group.h"

namespace voxmere::master {

using StartService = std::function<void(messaging::Bus&, messaging::WaitGroup&)>;

// How the supervisor reaches the parts it drives. A service without a start function is not
// started: its requests are dropped and its quit signal is never sent.
struct Services {
    std::function<MaybeError()> readSettings;
    StartService startUi;
    StartService startInterpreter;
    // Creates the back end named by the recognizer setting and starts it.
    StartService startRecognizer;
    StartService startMicrophone;
    // Started after the interpreter, which it feeds; quitMimic must return promptly.
    StartService startMimic;
    std::function<void(messaging::Bus&)> quitMimic;
};

// Runs the whole life of the program on the bus; returns once every service has ended.
void Start(messaging::Bus& bus, const Services& services);

}  // namespace voxmere::master
