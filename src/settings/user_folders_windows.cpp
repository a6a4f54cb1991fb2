#include <windows.h>

#include <filesystem>

#include "settings/data_location.h"

namespace voxmere::settings {

// The roaming application-data folder holds both the data and the log, as Windows programs do.
std::optional<UserFolders> userFoldersFromEnvironment() {
    const wchar_t* appData = _wgetenv(L"APPDATA");
    if (appData == nullptr || appData[0] == L'\0') return std::nullopt;
    const std::filesystem::path folder = std::filesystem::path(appData) / L"Voxmere Voice";
    return UserFolders{.data = folder, .log = folder};
}

}  // namespace voxmere::settings
