/*
 * Sets a variable in the process's own environment; _putenv_s returns its error code directly, and
 * an empty value removes the variable.
 */
#include <cstdlib>
#include <system_error>

#include "settings/files.h"
#include "settings/platform.h"

namespace voxmere::settings {

MaybeError setEnvironmentVariable(const std::string& name, const std::string& value) {
    if (const errno_t result = ::_putenv_s(name.c_str(), value.c_str()); result != 0) {
        return fileError("setenv", name, std::error_code(result, std::generic_category()));
    }
    return std::nullopt;
}

}  // namespace voxmere::settings
