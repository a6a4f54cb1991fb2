#pragma once
// Reports the files that change in a few directories, as the system tells of them (inotify on
// Linux, ReadDirectoryChangesW on Windows). One save may be reported several times; see Debounce.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "error/error.h"

namespace voxmere::filewatch {

// The changed file, named as its directory was given followed by "/" and the file's name.
using ChangeListener = std::function<void(const std::string& file)>;

// Watches on a thread of its own until destroyed.
class FileWatcher {
public:
    virtual ~FileWatcher() = default;
};

// Fails when a directory cannot be watched (it does not exist, or the system refuses).
Result<std::unique_ptr<FileWatcher>> watchDirectories(const std::vector<std::string>& directories,
                                                      ChangeListener listener);

}  // namespace voxmere::filewatch
