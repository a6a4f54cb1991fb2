#pragma once
// The key names a mode file or a spoken word may use.

#include <string>
#include <unordered_set>

namespace voxmere::interpreter {

// The 13 modifier names.
const std::unordered_set<std::string>& modifiersAllowed();
// The 150 key names, the modifiers among them.
const std::unordered_set<std::string>& keysAllowed();

// The two keys that are typed as text rather than tapped.
inline constexpr const char* tildeKey = "~";
inline constexpr const char* graveKey = "`";

}  // namespace voxmere::interpreter
