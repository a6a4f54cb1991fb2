/*
 * Holds the vocabulary of key names and translates spoken words into it. The tables are built on
 * first use and not changed afterwards, so the references handed out stay valid while the program
 * runs. spokenKeyName reads one key from the front of a word list, and spokenKeyForms lists all
 * that may be said. Each spoken form must lead to a name in keysAllowed, or the key functions
 * would refuse a key that was understood.
 */
#include "interpreter/keys.h"

#include <algorithm>
#include <unordered_map>

#include <fmt/format.h>

namespace voxmere::interpreter {

// Each name here must be in keysAllowed as well, because holding and releasing a key check only
// that set.
const std::unordered_set<std::string>& modifiersAllowed() {
    static const std::unordered_set<std::string> names{
        "cmd", "lcmd", "rcmd", "alt", "lalt", "ralt", "ctrl", "lctrl", "rctrl", "control", "shift", "lshift", "rshift",
    };
    return names;
}

// The 54 names written out, 52 letters, 20 digit keys and 24 function keys make up the 150.
const std::unordered_set<std::string>& keysAllowed() {
    static const std::unordered_set<std::string> names = [] {
        std::unordered_set<std::string> keys{
            "backspace", "delete", "enter", "tab", "esc", "escape", "up", "down", "right", "left",
            "home", "end", "pageup", "pagedown",
            "cmd", "lcmd", "rcmd", "alt", "lalt", "ralt", "ctrl", "control", "lctrl", "rctrl",
            "shift", "lshift", "rshift", "capslock", "space", "insert", "menu", "print", "printscreen",
            "audio_mute", "audio_vol_down", "audio_vol_up", "audio_play", "audio_pause", "audio_stop",
            "audio_prev", "audio_next", "audio_rewind", "audio_forward", "audio_repeat", "audio_random",
            "num_clear", "num_lock", "num.", "num+", "num-", "num*", "num/", "num_enter", "num_equal",
        };
        for (char c = 'a'; c <= 'z'; ++c) {
            keys.insert(std::string(1, c));
            // Upper-case letters are names of their own: for 'c' the offset 2 added to 'A' gives
            // "C".
            keys.insert(std::string(1, static_cast<char>(c - 'a' + 'A')));
        }
        for (char c = '0'; c <= '9'; ++c) {
            keys.insert(std::string(1, c));
            std::string numpad = "num";
            numpad.push_back(c);
            keys.insert(numpad);
        }
        for (int f = 1; f <= 24; ++f) keys.insert(fmt::format("f{}", f));
        return keys;
    }();
    return names;
}

namespace {

// The spoken forms of key names that are not themselves key names, joined by single spaces.
const std::unordered_map<std::string, std::string>& spokenKeyNames() {
    static const std::unordered_map<std::string, std::string> names = [] {
        std::unordered_map<std::string, std::string> spoken{
            {"page up", "pageup"},        {"page down", "pagedown"},    {"caps lock", "capslock"},
            {"print screen", "printscreen"}, {"num lock", "num_lock"},  {"back space", "backspace"},
            {"space bar", "space"},       {"return", "enter"},          {"left control", "lctrl"},
            {"right control", "rctrl"},   {"left alt", "lalt"},         {"right alt", "ralt"},
            {"left shift", "lshift"},     {"right shift", "rshift"},
        };
        // The index is the value, from numbers[0] "zero" to numbers[20] "twenty", so the order
        // must not change.
        const char* numbers[] = {"zero",    "one",     "two",       "three",    "four",     "five",    "six",
                                 "seven",   "eight",   "nine",      "ten",      "eleven",   "twelve",  "thirteen",
                                 "fourteen", "fifteen", "sixteen",  "seventeen", "eighteen", "nineteen", "twenty"};
        // Only 0 to 9 are keys by themselves; the later words serve the function keys.
        for (int digit = 0; digit <= 9; ++digit) spoken.emplace(numbers[digit], std::to_string(digit));
        for (int f = 1; f <= 24; ++f) {
            const std::string key = fmt::format("f{}", f);
            spoken.emplace(fmt::format("f {}", f), key);
            if (f <= 20) {
                spoken.emplace(fmt::format("f {}", numbers[f]), key);
            } else {
                // Above 20 the name is put together from "twenty" and the rest: f24 uses
                // numbers[4], giving "f twenty four" and "f twenty-four".
                spoken.emplace(fmt::format("f twenty {}", numbers[f - 20]), key);
                spoken.emplace(fmt::format("f twenty-{}", numbers[f - 20]), key);
            }
        }
        return spoken;
    }();
    return names;
}

}  // namespace

// Tries one, two and then three words and lets each longer match replace the shorter: for "f
// twenty four", "f" is no spoken form, "f twenty" gives f20, and the full phrase gives f24 with
// words = 3. A miss does not stop the search, since "page" alone is unknown but "page down" is
// not. An unknown first word comes back unchecked, with words = 1.
SpokenKey spokenKeyName(const std::vector<std::string>& words) {
    if (words.empty()) return {};
    std::string phrase;
    SpokenKey found{.name = words.front(), .words = 1};
    for (std::size_t n = 1; n <= std::min<std::size_t>(3, words.size()); ++n) {
        if (n > 1) phrase += ' ';
        phrase += words[n - 1];
        if (auto spoken = spokenKeyNames().find(phrase); spoken != spokenKeyNames().end()) {
            found = {.name = spoken->second, .words = n};
        }
    }
    return found;
}

// Sorted because the unordered tables have no fixed order. No spoken form is also a key name, so
// nothing is listed twice.
std::vector<std::string> spokenKeyForms() {
    std::vector<std::string> forms(keysAllowed().begin(), keysAllowed().end());
    for (const auto& [spoken, name] : spokenKeyNames()) forms.push_back(spoken);
    std::sort(forms.begin(), forms.end());
    return forms;
}

}  // namespace voxmere::interpreter
