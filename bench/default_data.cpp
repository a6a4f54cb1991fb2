/*
 * Loads a data directory through the program's own settings readers and works out which commands
 * are active at start. The readers run inside a temporary copy, with the process's working
 * directory switched to it and back, so nothing else in the process should use relative paths
 * meanwhile. The modes that were read can then be turned into lookup tables by name and phrase.
 */
#include "default_data.h"

#include <unistd.h>

#include <filesystem>

#include <fmt/format.h>

#include "settings/settings.h"

namespace voxmere::bench {
namespace fs = std::filesystem;

std::optional<settings::SettingsData> readDataDirectory(const std::string& directory) {
    const fs::path data = fs::temp_directory_path() / fmt::format("voxmere-bench-data-{}", getpid());
    fs::remove_all(data);
    fs::copy(directory, data, fs::copy_options::recursive);
    const fs::path home = fs::current_path();
    fs::current_path(data);
    Result<settings::SettingsData> read = settings::readMainSettings();
    // The && chain stops at the first reader that fails, and any failure makes the result empty.
    const bool loaded = read && !settings::ReadNumberSettings(*read) && !settings::ReadModeFiles(*read);
    fs::current_path(home);
    fs::remove_all(data);
    if (!loaded) return std::nullopt;
    return std::move(*read);
}

bool initiallyActive(const settings::Mode& mode) { return mode.Name == "global" || mode.InitiallyActive; }

InitialCommands initialCommands(const settings::SettingsData& settings) {
    InitialCommands commands;
    for (const settings::ModePtr& mode : settings.Modes) {
        commands.allModes[mode->Name] = mode;
        if (!initiallyActive(*mode)) continue;
        for (const settings::Command& command : mode->Commands) {
            // Points at the command but shares ownership of its mode, so the entry stays valid
            // after the settings are gone.
            std::shared_ptr<const settings::Command> shared(mode, &command);
            // A phrase that occurs twice keeps the command seen last.
            commands.active[command.Name] = shared;
            for (const std::string& alternate : command.Alternates) commands.active[alternate] = shared;
        }
    }
    return commands;
}

}  // namespace voxmere::bench
