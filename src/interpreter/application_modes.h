#pragma once
// Which application modes belong to the focused window.
//
// A mode file's `application` list holds patterns: `*` stands for any run of characters and `?`
// for one, compared without regard to case. A pattern is tried on the focused program's name
// (with or without a trailing ".exe", so one pattern serves both systems) and on its window class; a
// pattern that begins with "title:" is tried on the window title instead.

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "messaging/requests.h"
#include "settings/settings_data.h"

namespace voxmere::interpreter {

bool wildcardMatches(std::string_view pattern, std::string_view text);

bool applicationMatches(const std::vector<std::string>& patterns, const messaging::FocusedWindow& window);

// The names of the modes that the focused window brings in. The global mode, which is always
// active, and exclusive modes, which the user enters and leaves by voice, are never brought in.
std::set<std::string> matchingApplicationModes(const std::map<std::string, settings::ModePtr>& modes,
                                               const messaging::FocusedWindow& window);

}  // namespace voxmere::interpreter
