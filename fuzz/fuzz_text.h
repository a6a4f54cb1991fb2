#pragma once
// Reading the fuzz targets' plain-text inputs: lines, blank-separated fields and numbers in the
// C locale's syntax, and the shipped data files the targets fall back on.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace voxmere::fuzzing {

inline std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

inline std::vector<std::string> splitFields(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) fields.emplace_back(line.substr(start, i - start));
    }
    return fields;
}

// The input's lines before the first "--" line and those after it; without one, all lines are
// the second part.
struct Sections {
    std::vector<std::string_view> definitions;
    std::vector<std::string_view> rest;
};

inline Sections splitSections(std::string_view text) {
    Sections sections;
    bool separated = false;
    for (std::string_view line : splitLines(text)) {
        if (!separated && line == "--") {
            separated = true;
            sections.definitions = std::move(sections.rest);
            sections.rest.clear();
            continue;
        }
        sections.rest.push_back(line);
    }
    return sections;
}

// Any double the C syntax can spell, including inf, nan, hexadecimal forms and values beyond
// the range (which become infinite or zero). The targets that use it never leave the C locale.
inline std::optional<double> parseNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return std::nullopt;
    return value;
}

// A file of the shipped data directory; a missing one ends the run, as every input would be
// judged against the wrong defaults.
inline std::string readDataFile(const std::string& relative) {
    const std::string path = std::string(VOXMERE_DATA_DIRECTORY) + "/" + relative;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "fuzz target: cannot read %s\n", path.c_str());
        std::exit(2);
    }
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

}  // namespace voxmere::fuzzing
