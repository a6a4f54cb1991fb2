#pragma once
// The HTML help pages: an index of all modes and one page per mode, rendered from the two
// templates in help/. Values are inserted as written, so markup in a description stays markup.

#include <string>
#include <vector>

#include "messaging/error.h"
#include "settings/settings_data.h"

namespace voxmere::settings {

extern const std::string homeTemplateFileName;
extern const std::string modeTemplateFileName;
extern const std::string helpIndexFileName;

// The help page name of a mode: its name with spaces as "-", and ".html".
std::string helpFileName(const std::string& modeName);

// Whether the mode's name would make its help page land outside help/.
bool nameLeavesHelpDirectory(const std::string& modeName);

// Reads both templates, then writes help/index.html and every mode's page.
MaybeError writeHelpPages(const std::vector<const Mode*>& modes);

}  // namespace voxmere::settings
