#include "recognizer/registry.h"

#include <string>


namespace voxmere::recognizer {
namespace {

using settings::AudioDataFormatInt16;
using settings::SettingsData;

std::string builtNames() {
    std::string names;
    for (const Backend& backend : backends()) {
        if (!backend.create) continue;
        if (!names.empty()) names += ", ";
        names += backend.name;
    }
    return names;
}

}  // namespace

const Backend* findBackend(std::string_view name) {
    for (const Backend& backend : backends()) {
        if (backend.name == name) return &backend;
    }
    return nullptr;
}

MaybeError checkChosenRecognizer(const SettingsData& settings) {
    settings::AudioDataFormat = AudioDataFormatInt16;
    const Backend* backend = findBackend(settings.Recognizer);
    if (!backend) return makeError("Unknown recognizer in settings file: {}", settings.Recognizer);
    if (!backend->create) {
        return makeError("The {} recognizer is not available in this build. Please choose one of: {}",
                         backend->name, builtNames());
    }
    if (MaybeError error = backend->checkSettings(settings)) return error;
    settings::AudioDataFormat = backend->audioFormat;
    return std::nullopt;
}

}  // namespace voxmere::recognizer
