#pragma once
// Reports the files that change in a few directories, as the system tells of them (inotify on
// Linux, ReadDirectoryChangesW on Windows). One save may be reported several times; see Debounce.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "error/error.h"

namespace voxmere::filewatch {

// The changed file, named as its directory was given followed by "/" and the file's name; or the
// directory's name followed by "/" alone when any of its files may have changed: the directory
// was replaced (deleted and made again, moved, swapped for a link), which the watch follows, or
// more changed at once than the system could tell one by one.
using ChangeListener = std::function<void(const std::string& file)>;

// Watches on a thread of its own until destroyed.
class FileWatcher {
public:
    virtual ~FileWatcher() = default;
};

// Directory names are relative to the working directory, parts joined by "/". Fails when a
// directory or its parent cannot be watched (it does not exist, or the system refuses).
Result<std::unique_ptr<FileWatcher>> watchDirectories(const std::vector<std::string>& directories,
                                                      ChangeListener listener);

}  // namespace voxmere::filewatch
