/*
 * Asks Windows for the full path of the running executable, from which executableDirectory takes
 * the folder as UTF-8 text.
 */
#include <windows.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "settings/files.h"
#include "settings/platform.h"

namespace voxmere::settings {

const char* const OperatingSystem = "windows";

Result<std::filesystem::path> executablePath() {
    // Paths may be longer than MAX_PATH; grow until the name fits.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return makeError("GetModuleFileName: {}",
                             std::system_category().message(static_cast<int>(GetLastError())));
        }
        // A name that does not fit is cut and the length equals the buffer size, so only a smaller
        // length proves it whole. From 260 the buffer grows to 520, then 1040.
        if (length < buffer.size()) {
            // Drops the unused zeros, which would otherwise become part of the path.
            buffer.resize(length);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    return std::filesystem::path(buffer);
}

Result<std::string> executableDirectory() {
    const Result<std::filesystem::path> executable = executablePath();
    if (!executable) return executable.error();
    return fromPath(executable->parent_path());
}

}  // namespace voxmere::settings
