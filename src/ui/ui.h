#pragma once
// The UI service: owns the microphone state the toolbar shows, turns UiChannel requests and the
// microphone's levels into calls of the window layer, and turns the window layer's callbacks into
// requests for the other services.

#include "messaging/bus.h"
#include "messaging/wait_group.h"

namespace voxmere::ui {

// Starts the window thread, waits until it reports whether the windows could be created, then
// starts the listener. Both tasks mark the wait group done when they end.
void Start(messaging::Bus& bus, messaging::WaitGroup& waitGroup);

}  // namespace voxmere::ui
