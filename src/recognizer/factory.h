#pragma once
// Creates the back end that the recognizer setting names.

#include <memory>

#include "recognizer/recognizer.h"
#include "settings/settings_data.h"

namespace voxmere::recognizer {

// The back end that settings.Recognizer names, made with its record from the settings. Never
// null: a name without a back end in this build gives one whose task reports a fatal error and
// waits for the quit signal.
std::unique_ptr<Recognizer> NewRecognizer(const settings::SettingsData& settings);

}  // namespace voxmere::recognizer
