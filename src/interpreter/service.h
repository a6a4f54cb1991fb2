#pragma once
// The interpreter as a service of the program: its task on this desktop's device and screen.

#include "messaging/bus.h"
#include "messaging/wait_group.h"
#include "settings/settings_data.h"

namespace voxmere::interpreter {

// Starts the interpreter task on the bus with its own copy of the loaded settings, which its
// reloads change.
void Start(messaging::Bus& bus, messaging::WaitGroup& waitGroup, settings::SettingsData settings);

}  // namespace voxmere::interpreter
