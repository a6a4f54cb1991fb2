// Stand-ins for the settings loader's reload operations, so the program links before the loader
// is built; the loader's own definitions take precedence. Delete once the loader is in.

#include "settings/settings.h"

namespace voxmere::settings {

[[gnu::weak]] MaybeError ReadNumberSettings() { return Error("the settings loader is not built in"); }
[[gnu::weak]] MaybeError ReadModeFiles() { return Error("the settings loader is not built in"); }
[[gnu::weak]] std::string GetErrorMessages() { return {}; }

}  // namespace voxmere::settings
