#pragma once
// The interpreter as a service of the program: its task on this desktop's device and screen.

#include "messaging/bus.h"
#include "messaging/wait_group.h"

namespace voxmere::interpreter {

// Starts the interpreter task on the bus and the loaded settings.
void Start(messaging::Bus& bus, messaging::WaitGroup& waitGroup);

}  // namespace voxmere::interpreter
