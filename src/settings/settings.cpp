#include "settings/settings.h"

#include "log/log.h"

namespace voxmere::settings {

SettingsData Settings;
AudioDataFormatType AudioDataFormat = AudioDataFormatInt16;

MaybeError Initialize(int, char**) {
    if (MaybeError error = log::Initialize(false)) return error;
    log::Info("Voxmere Voice version: {}", Version);
    return std::nullopt;
}

}  // namespace voxmere::settings
