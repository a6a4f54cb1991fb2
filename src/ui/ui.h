#pragma once
// The UI service: owns the microphone state the toolbar shows, turns UiChannel requests and the
// microphone's levels into calls of the window layer, and turns the window layer's callbacks into
// requests for the other services.

#include "messaging/bus.h"
#include "messaging/wait_group.h"

namespace voxmere::settings {
struct SettingsData;
class DynamicSettings;
}  // namespace voxmere::settings

namespace voxmere::ui {

// Starts the window thread, waits until it reports whether the windows could be created, then
// starts the listener. Both tasks mark the wait group done when they end. The toolbar takes its
// heights and threshold from settings; the setup window changes dynamicSettings, which must
// outlive the tasks.
void Start(messaging::Bus& bus, messaging::WaitGroup& waitGroup, const settings::SettingsData& settings,
           settings::DynamicSettings& dynamicSettings);

}  // namespace voxmere::ui
