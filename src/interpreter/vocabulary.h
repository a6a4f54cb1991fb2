#pragma once
// What can be said now, for a recognizer that decodes against a grammar: built from the active
// command table, the modes, the number words and the dictation state.

#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "messaging/vocabulary.h"
#include "settings/settings_data.h"

namespace voxmere::interpreter {

messaging::SpeechVocabulary buildVocabulary(
    const std::unordered_map<std::string, std::shared_ptr<const settings::Command>>& activeCommands,
    const std::map<std::string, settings::ModePtr>& allModes, const settings::SettingsData& settings,
    bool commandsOnly);

}  // namespace voxmere::interpreter
