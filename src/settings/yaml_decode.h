#pragma once
// Decoding YAML text into the settings records: keys matched exactly, missing keys leave zero
// values, unknown keys are ignored, and a value of the wrong type makes the whole text invalid
// with an error naming its line ("yaml: line 3: cannot unmarshal !!str `abc` into int").

#include <string_view>

#include "error/error.h"
#include "settings/settings_data.h"

namespace voxmere::settings {

// The record the text describes. Defined for SettingsData, NumericData and Mode.
template <class Record>
Result<Record> decodeYaml(std::string_view text);

extern template Result<SettingsData> decodeYaml<SettingsData>(std::string_view text);
extern template Result<NumericData> decodeYaml<NumericData>(std::string_view text);
extern template Result<Mode> decodeYaml<Mode>(std::string_view text);

}  // namespace voxmere::settings
