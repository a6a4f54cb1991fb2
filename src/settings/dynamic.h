#pragma once
// The microphone threshold, the utterance gap and whether the program starts at login, which the
// setup window changes while the program runs. Each accepted change is also written into
// config/settings.yaml so the next start uses it.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "error/error.h"

namespace voxmere::settings {

// Made by main from the settings read at start and shared by the setup window, which changes
// the values, and the microphone, which reads them; safe from any thread.
class DynamicSettings {
public:
    DynamicSettings(std::int64_t threshold, std::int64_t gap, bool startAtLogin = false)
        : threshold_(threshold), gap_(gap), startAtLogin_(startAtLogin) {}

    std::int64_t threshold() const;
    std::int64_t gap() const;
    bool startAtLogin() const;

    // Each answers the message for the user: as the value when the new value is in use (stored
    // or already current), as the Error when it was refused or could not be stored.
    Result<std::string> setThreshold(std::string_view text);
    Result<std::string> setGap(std::string_view text);
    // The same for the check box, whose line is added at the end of a settings file that has
    // none yet (files from before it existed); the message is empty when nothing changed.
    Result<std::string> setStartAtLogin(bool enabled);

private:
    mutable std::mutex mutex_;
    std::int64_t threshold_;
    std::int64_t gap_;
    bool startAtLogin_;
};

}  // namespace voxmere::settings
