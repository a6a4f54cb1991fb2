#pragma once
// A setter's answer as (in use, message), so a table can name both in one value.

#include <string>
#include <utility>

#include "error/error.h"

namespace voxmere::settings::testing {

inline std::pair<bool, std::string> answer(const Result<std::string>& result) {
    return result ? std::make_pair(true, *result) : std::make_pair(false, result.error().message());
}

}  // namespace voxmere::settings::testing
