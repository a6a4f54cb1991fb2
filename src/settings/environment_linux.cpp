/*
 * Sets a variable in the process's own environment, replacing an earlier value, and reports a
 * failure from errno under the variable's name.
 */
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "settings/files.h"
#include "settings/platform.h"

namespace voxmere::settings {

MaybeError setEnvironmentVariable(const std::string& name, const std::string& value) {
    if (::setenv(name.c_str(), value.c_str(), 1) != 0) {
        return fileError("setenv", name, std::error_code(errno, std::generic_category()));
    }
    return std::nullopt;
}

}  // namespace voxmere::settings
