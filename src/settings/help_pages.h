#pragma once
// The HTML help pages: an index of all modes and one page per mode, rendered from the two
// templates in help/. Values are inserted as written, so markup in a description stays markup.

#include <string>
#include <vector>

#include "error/error.h"
#include "settings/settings_data.h"

namespace voxmere::settings {

extern const std::string homeTemplateFileName;
extern const std::string modeTemplateFileName;
extern const std::string helpIndexFileName;

// The help page name of a mode: its name with spaces as "-", and ".html".
std::string helpFileName(const std::string& modeName);

// Whether a mode's name can name its help page on every system the data directory may move to:
// the page must land in help/ (no separator, no drive as in "c:x", no leading dot), be a legal
// file name (no control character, none of <>:"|?*, no device name such as "con"), and be none
// of the pages the help is made from or starts at (the two templates and index.html, in any
// case). The mode loader skips a mode whose name fails; opening help never opens its page.
bool canNameHelpPage(const std::string& modeName);

// Two modes whose names give the same key would write one help page: the key is the page name
// with ASCII letters in lower case, as a file system that ignores case (Windows) compares them.
std::string helpPageKey(const std::string& modeName);

// Reads both templates, then writes help/index.html and every mode's page.
MaybeError writeHelpPages(const std::vector<const Mode*>& modes);

}  // namespace voxmere::settings
