/*
 * Looks up recognizer back ends by name in the list that backends() gives and judges the one the
 * settings name. The check goes through known name, present in this build, then the engine's own
 * settings check; the first failure is returned as the error.
 */
#include "recognizer/registry.h"

#include <string>


namespace voxmere::recognizer {
namespace {

using settings::SettingsData;

std::string builtNames() {
    std::string names;
    for (const Backend& backend : backends()) {
        // A back end this build lacks has a null create, so the list offers only names that can be
        // chosen.
        if (!backend.create) continue;
        if (!names.empty()) names += ", ";
        names += backend.name;
    }
    return names;
}

}  // namespace

const Backend* findBackend(std::string_view name) {
    for (const Backend& backend : backends()) {
        // Points into the list itself, so the loop must bind by reference.
        if (backend.name == name) return &backend;
    }
    return nullptr;
}

Result<settings::AudioDataFormatType> checkChosenRecognizer(const SettingsData& settings) {
    const Backend* backend = findBackend(settings.Recognizer);
    if (!backend) return makeError("Unknown recognizer in settings file: {}", settings.Recognizer);
    if (!backend->create) {
        return makeError("The {} recognizer is not available in this build. Please choose one of: {}",
                         backend->name, builtNames());
    }
    if (MaybeError error = backend->checkSettings(settings)) return *error;
    return backend->audioFormat;
}

}  // namespace voxmere::recognizer
