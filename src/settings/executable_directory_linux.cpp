/*
 * Finds the running executable through the link /proc/self/exe, which the kernel keeps for each
 * process; executableDirectory builds on executablePath and returns the folder as UTF-8 text.
 */
#include <filesystem>
#include <system_error>

#include "settings/files.h"
#include "settings/platform.h"

namespace voxmere::settings {

const char* const OperatingSystem = "linux";

Result<std::filesystem::path> executablePath() {
    std::error_code code;
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", code);
    if (code) return fileError("readlink", "/proc/self/exe", code);
    return executable;
}

Result<std::string> executableDirectory() {
    const Result<std::filesystem::path> executable = executablePath();
    if (!executable) return executable.error();
    return fromPath(executable->parent_path());
}

}  // namespace voxmere::settings
