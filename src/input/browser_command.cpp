/*
 * Turns a BROWSER value into argument vectors ready to be run. The value is split at colons into
 * entries and each entry at spaces into words, and the target is then substituted for "%s" or
 * appended.
 */
#include "input/browser_command.h"

#include <algorithm>

namespace voxmere::input {
namespace {

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        // A missing separator gives npos, which is cut to the text's end. Then start becomes size
        // + 1 and the loop stops; "a::b" yields "a" and "b", as the empty part is skipped.
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start) parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

}  // namespace

std::vector<std::vector<std::string>> browserCommands(std::string_view variable, std::string_view target) {
    std::vector<std::vector<std::string>> commands;
    for (std::string_view entry : split(variable, ':')) {
        std::vector<std::string> command;
        bool placed = false;
        for (std::string_view word : split(entry, ' ')) {
            std::string argument;
            for (std::size_t i = 0; i < word.size(); ++i) {
                if (word[i] == '%' && i + 1 < word.size() && word[i + 1] == 's') {
                    argument += target;
                    placed = true;
                    ++i;
                } else if (word[i] == '%' && i + 1 < word.size() && word[i + 1] == '%') {
                    argument += '%';
                    ++i;
                } else {
                    argument += word[i];
                }
            }
            command.push_back(std::move(argument));
        }
        // An entry made only of spaces has no program to run.
        if (command.empty()) continue;
        if (!placed) command.emplace_back(target);
        commands.push_back(std::move(command));
    }
    return commands;
}

}  // namespace voxmere::input
