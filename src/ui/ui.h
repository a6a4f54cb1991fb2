#pragma once
// The UI service: owns the microphone state the toolbar shows, turns UiChannel requests into
// calls of the window layer, and turns the window layer's callbacks into requests for the other
// services.

#include <cstdint>

#include "messaging/wait_group.h"

namespace voxmere::ui {

// Starts the window thread, waits until it reports whether the windows could be created, then
// starts the listener. Both tasks mark the wait group done when they end.
void Start(messaging::WaitGroup& waitGroup);

// The level of one microphone buffer, from the microphone task; shown by the level meter.
void UpdateAmplitude(std::int64_t amplitude, bool isUtterance);

}  // namespace voxmere::ui
