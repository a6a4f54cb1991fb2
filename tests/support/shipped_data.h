#pragma once
// The shipped settings name the offline default engine. Tests that copy the shipped data and bring
// the tiny Vosk model switch the copy to it.

#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/temporary_directory.h"

namespace voxmere::support {

inline void useVoskRecognizer(const std::filesystem::path& dataDirectory) {
    const std::filesystem::path settings = dataDirectory / "config" / "settings.yaml";
    std::string text = readText(settings);
    const std::string shipped = "\nrecognizer: pocketsphinx\n";
    const auto at = text.find(shipped);
    if (at == std::string::npos) throw std::runtime_error("the shipped settings no longer choose pocketsphinx");
    text.replace(at, shipped.size(), "\nrecognizer: vosk\n");
    writeText(settings, text);
}

}  // namespace voxmere::support
