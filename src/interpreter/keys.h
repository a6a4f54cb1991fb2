#pragma once
// The key names a mode file or a spoken word may use.

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

namespace voxmere::interpreter {

// The 13 modifier names.
const std::unordered_set<std::string>& modifiersAllowed();
// The 150 key names, the modifiers among them.
const std::unordered_set<std::string>& keysAllowed();

// A key name as people say it, read from the front of the spoken words (lower case): the
// longest spoken form of up to three words ("f twenty four", "page down", "left control",
// "two"), else the first word unchanged. words is how many words it used (0 when none is left).
struct SpokenKey {
    std::string name;
    std::size_t words = 0;
};
SpokenKey spokenKeyName(const std::vector<std::string>& words);

// Every way a key may be said: the key names and their spoken forms, words joined by spaces.
std::vector<std::string> spokenKeyForms();

// The two keys that are typed as text rather than tapped.
inline constexpr const char* tildeKey = "~";
inline constexpr const char* graveKey = "`";

}  // namespace voxmere::interpreter
