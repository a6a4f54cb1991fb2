#pragma once
// Capturing the primary monitor; one implementation per operating system.

#include "interpreter/screenshot/image.h"
#include "error/error.h"

namespace voxmere::screenshot {

// The primary monitor (origin at its top left), in the storage of reuse when the size is
// unchanged. Not thread-safe: one caller (the interpreter task) at a time.
[[nodiscard]] Result<Image> capturePrimaryMonitor(Image reuse = {});

}  // namespace voxmere::screenshot
