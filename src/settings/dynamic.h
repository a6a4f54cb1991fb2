#pragma once
// The microphone threshold and utterance gap, which the setup window changes while the program
// runs. Each accepted change is also written into config/settings.yaml so the next start uses it.

#include <cstdint>
#include <string>
#include <string_view>

#include "error/error.h"

namespace voxmere::settings {

std::int64_t GetDynamicThreshold();
std::int64_t GetDynamicGap();

// Each answers the message for the user: as the value when the new value is in use (stored or
// already current), as the Error when it was refused or could not be stored.
Result<std::string> SetDynamicThreshold(std::string_view text);
Result<std::string> SetDynamicGap(std::string_view text);

// Sets both values as read from the settings file at start.
void setDynamicSettings(std::int64_t threshold, std::int64_t gap);

}  // namespace voxmere::settings
