#pragma once
// Decoding YAML text into the settings records: keys matched exactly, missing keys leave zero
// values, unknown keys are ignored, and a value of the wrong type makes the whole text invalid
// with an error naming its line ("yaml: line 3: cannot unmarshal !!str `abc` into int").

#include <string_view>

#include "error/error.h"
#include "settings/settings_data.h"

namespace voxmere::settings {

MaybeError decodeYaml(std::string_view text, SettingsData& settings);
MaybeError decodeYaml(std::string_view text, NumericData& numbers);
MaybeError decodeYaml(std::string_view text, Mode& mode);

}  // namespace voxmere::settings
