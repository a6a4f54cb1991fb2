#pragma once
// Watches the mode files (config/modes/*.yaml) and the number file (config/numbers.yaml) of the
// data directory, which is the working directory, and tells once each burst of changes settles.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"

namespace voxmere::filewatch {

// How long the files must stay quiet before they are read again.
inline constexpr std::chrono::milliseconds settleTime{300};

// True for the files a reload reads, and for a directory of them reported as a whole ("config/",
// "config/modes/"); an editor's backups and temporary files are not among them.
bool isSettingsFile(std::string_view file);

using SettledListener = std::function<void(const std::vector<std::string>& changedFiles)>;

class SettingsWatch {
public:
    virtual ~SettingsWatch() = default;
};

// Calls listener on a thread of the watch with the changed files, in name order, once no
// further change came for the quiet time.
Result<std::unique_ptr<SettingsWatch>> watchSettingsFiles(SettledListener listener,
                                                          std::chrono::steady_clock::duration quiet = settleTime);

}  // namespace voxmere::filewatch
