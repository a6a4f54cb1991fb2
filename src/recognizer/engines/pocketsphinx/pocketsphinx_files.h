#pragma once
// Where the PocketSphinx model lies when the settings name none: the system's installation on
// Linux, the copy beside the program on Windows. One implementation file per system.

#include "error/error.h"
#include "recognizer/engines/pocketsphinx/pocketsphinx_api.h"
#include "settings/settings_data.h"

namespace voxmere::recognizer {

Result<pocketsphinx::DecoderFiles> defaultPocketsphinxFiles();

// The configured files, each empty one replaced by its default.
Result<pocketsphinx::DecoderFiles> pocketsphinxFiles(const settings::PocketsphinxRecognizer& config);

}  // namespace voxmere::recognizer
