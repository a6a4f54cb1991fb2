#pragma once
// Key names that have no key on this system: accepted, but they send nothing.

#include <string_view>

namespace voxmere::input {

inline bool isSilentKey(std::string_view name) {
    return name == "audio_rewind" || name == "audio_forward" || name == "audio_repeat" || name == "audio_random" ||
           name == "num_clear";
}

}  // namespace voxmere::input
