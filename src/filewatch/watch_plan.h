#pragma once
// Which directories a file watch opens. Each directory whose files are reported is watched by the
// name it was given, and so is its parent: the system follows an opened directory wherever it
// goes, so only the parent tells when the name comes to stand for another directory (deleted and
// made again, moved away, swapped for a link). The watch then opens the name afresh.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace voxmere::filewatch {

struct WatchedPath {
    std::string path;
    bool reportsFiles = false;  // one of the directories asked for, not only a parent
};

class WatchPlan {
public:
    // Directory names relative to the working directory, parts joined by "/", without a
    // trailing "/"; the parent of a single part is ".".
    explicit WatchPlan(const std::vector<std::string>& directories);

    // Every path to watch, each once.
    const std::vector<WatchedPath>& paths() const { return paths_; }

    // When the entry `name` of the watched path at `parent` is made, removed or renamed, the
    // watched paths that must be opened afresh: the entry itself and those inside it, as
    // positions in paths().
    std::vector<std::size_t> replacedBy(std::size_t parent, std::string_view name) const;

    // When the directory watched at `position` is gone from under its watch, the watched paths
    // that must be opened afresh: itself and those inside it.
    std::vector<std::size_t> replacedWith(std::size_t position) const;

private:
    std::vector<std::size_t> atAndInside(const std::string& entry) const;

    std::vector<WatchedPath> paths_;
};

}  // namespace voxmere::filewatch
