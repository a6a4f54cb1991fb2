/*
 * Decides which application modes the focused window brings in. matchingApplicationModes passes
 * the patterns of each candidate mode to applicationMatches, which tries them in turn against the
 * window's title, program name and class. Each trial ends in wildcardMatches, which lowercases
 * both sides and compares decoded characters, so that ? stands for a whole character and not for
 * one byte. Nothing is kept between calls.
 */
#include "interpreter/application_modes.h"

#include "interpreter/unicode.h"

namespace voxmere::interpreter {

namespace {

constexpr std::string_view titlePrefix = "title:";
constexpr std::string_view windowsProgramSuffix = ".exe";

bool wildcardMatchesRunes(std::u32string_view pattern, std::u32string_view text) {
    // Greedy matching with one backtrack point: the last star seen.
    std::size_t p = 0, t = 0;
    std::size_t starAt = std::u32string_view::npos, textAtStar = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == U'*') {
            starAt = p++;
            textAtStar = t;
        } else if (starAt != std::u32string_view::npos) {
            // Lets the last star swallow one more character and tries the rest again: with "a*bc"
            // and "abbc", the c fails on the second b, the star takes the first b, and "bc" then
            // matches.
            p = starAt + 1;
            t = ++textAtStar;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == U'*') ++p;
    return p == pattern.size();
}

std::string withoutWindowsSuffix(std::string program) {
    const std::string lowered = toLower(program);
    // The strict comparison keeps a program named just ".exe" from becoming empty.
    if (lowered.size() > windowsProgramSuffix.size() && lowered.ends_with(windowsProgramSuffix)) {
        program.resize(program.size() - windowsProgramSuffix.size());
    }
    return program;
}

}  // namespace

bool wildcardMatches(std::string_view pattern, std::string_view text) {
    return wildcardMatchesRunes(decodeUtf8(toLower(pattern)), decodeUtf8(toLower(text)));
}

bool applicationMatches(const std::vector<std::string>& patterns, const messaging::FocusedWindow& window) {
    const std::string program = withoutWindowsSuffix(window.Program);
    const bool hasSuffix = program.size() != window.Program.size();
    for (const std::string& pattern : patterns) {
        if (pattern.starts_with(titlePrefix)) {
            if (wildcardMatches(std::string_view(pattern).substr(titlePrefix.size()), window.Title)) return true;
            continue;
        }
        // An empty name is skipped, since the pattern "*" would match it.
        if (!program.empty() && wildcardMatches(pattern, program)) return true;
        if (hasSuffix && wildcardMatches(pattern, window.Program)) return true;
        if (!window.WindowClass.empty() && wildcardMatches(pattern, window.WindowClass)) return true;
    }
    return false;
}

std::set<std::string> matchingApplicationModes(const std::map<std::string, settings::ModePtr>& modes,
                                               const messaging::FocusedWindow& window) {
    std::set<std::string> names;
    for (const auto& [name, mode] : modes) {
        if (name == "global" || mode->Exclusive || mode->Application.empty()) continue;
        if (applicationMatches(mode->Application, window)) names.insert(name);
    }
    return names;
}

}  // namespace voxmere::interpreter
