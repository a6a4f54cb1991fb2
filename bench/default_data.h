#pragma once
// The default data directory as the program reads it at start, for the benchmarks that decode
// with its commands.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "settings/settings_data.h"

namespace voxmere::bench {

// The settings, numbers and modes of the data directory, read from a copy: reading the mode files
// writes the help pages.
std::optional<settings::SettingsData> readDataDirectory(const std::string& directory);

// What is active at start (the global mode and the modes on from the start), by phrase and
// alternate, and every mode by name, as the interpreter's vocabulary is built from them.
struct InitialCommands {
    std::map<std::string, settings::ModePtr> allModes;
    std::unordered_map<std::string, std::shared_ptr<const settings::Command>> active;
};
InitialCommands initialCommands(const settings::SettingsData& settings);

// Whether the mode is on when the program starts.
bool initiallyActive(const settings::Mode& mode);

}  // namespace voxmere::bench
