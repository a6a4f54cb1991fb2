#pragma once
// Capturing the primary monitor; one implementation per operating system.

#include "interpreter/screenshot/image.h"
#include "error/error.h"

namespace voxmere::screenshot {

// Fills image with the primary monitor (origin at its top left), reusing its storage when the
// size is unchanged. Not thread-safe: one caller (the interpreter task) at a time.
MaybeError capturePrimaryMonitor(Image& image);

}  // namespace voxmere::screenshot
