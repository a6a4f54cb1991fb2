#include "interpreter/keys.h"

#include <fmt/format.h>

namespace voxmere::interpreter {

const std::unordered_set<std::string>& modifiersAllowed() {
    static const std::unordered_set<std::string> names{
        "cmd", "lcmd", "rcmd", "alt", "lalt", "ralt", "ctrl", "lctrl", "rctrl", "control", "shift", "lshift", "rshift",
    };
    return names;
}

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

}  // namespace voxmere::interpreter
