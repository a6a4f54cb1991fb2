#include <filesystem>
#include <system_error>

#include "settings/files.h"
#include "settings/platform.h"

namespace voxmere::settings {

const char* const OperatingSystem = "linux";

Result<std::string> executableDirectory() {
    std::error_code code;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", code);
    if (code) return fileError("readlink", "/proc/self/exe", code);
    return fromPath(executable.parent_path());
}

}  // namespace voxmere::settings
