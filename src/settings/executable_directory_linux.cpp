#include <filesystem>
#include <system_error>

#include "settings/files.h"
#include "settings/platform.h"

namespace voxmere::settings {

const char* const OperatingSystem = "linux";

MaybeError executableDirectory(std::string& directory) {
    std::error_code code;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", code);
    if (code) return fileError("readlink", "/proc/self/exe", code);
    directory = fromPath(executable.parent_path());
    return std::nullopt;
}

}  // namespace voxmere::settings
