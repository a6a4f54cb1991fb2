/*
 * Builds the list of paths to watch, then answers which of them a change affects by comparing
 * names alone, without touching the file system. Positions in the list serve as identifiers, so
 * its order stays fixed once the constructor is done.
 */
#include "filewatch/watch_plan.h"

#include <algorithm>

namespace voxmere::filewatch {
namespace {

std::string parentOf(const std::string& directory) {
    const std::size_t slash = directory.rfind('/');
    return slash == std::string::npos ? "." : directory.substr(0, slash);
}

std::string entryOf(const std::string& parent, std::string_view name) {
    return parent == "." ? std::string(name) : parent + "/" + std::string(name);
}

}  // namespace

WatchPlan::WatchPlan(const std::vector<std::string>& directories) {
    const auto add = [this](const std::string& path, bool reportsFiles) {
        auto found = std::find_if(paths_.begin(), paths_.end(), [&](const WatchedPath& p) { return p.path == path; });
        if (found == paths_.end()) {
            paths_.push_back(WatchedPath{.path = path, .reportsFiles = reportsFiles});
        } else {
            // Given config and config/modes, config comes up again as the parent of config/modes
            // and must not lose its reporting.
            found->reportsFiles = found->reportsFiles || reportsFiles;
        }
    };
    for (const std::string& directory : directories) {
        add(parentOf(directory), false);
        add(directory, true);
    }
}

std::vector<std::size_t> WatchPlan::replacedBy(std::size_t parent, std::string_view name) const {
    return atAndInside(entryOf(paths_.at(parent).path, name));
}

std::vector<std::size_t> WatchPlan::replacedWith(std::size_t position) const {
    return atAndInside(paths_.at(position).path);
}

std::vector<std::size_t> WatchPlan::atAndInside(const std::string& entry) const {
    std::vector<std::size_t> replaced;
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        const std::string& path = paths_[i].path;
        // For the entry config, config/modes is inside but config2 is not, as the character after
        // the prefix must be a slash; "." counts as holding every path.
        const bool inside = entry == "." || (path.size() > entry.size() && path.starts_with(entry) &&
                                             path[entry.size()] == '/');
        if (path == entry || inside) {
            replaced.push_back(i);
        }
    }
    return replaced;
}

}  // namespace voxmere::filewatch
