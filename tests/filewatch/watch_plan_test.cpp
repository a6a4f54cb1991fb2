/*
 * Checks how a plan of watched directories is built from the requested ones, and which watched
 * paths a change makes stale. A plan lists its paths in a fixed order, and the queries take and
 * return positions in that list. The helpers turn positions into path names and back, so the
 * expectations stay readable, though the order of the results still counts.
 */
#include <gtest/gtest.h>

#include "filewatch/watch_plan.h"

namespace voxmere::filewatch {
namespace {

std::vector<std::string> pathsAt(const WatchPlan& plan, const std::vector<std::size_t>& positions) {
    std::vector<std::string> paths;
    for (const std::size_t position : positions) paths.push_back(plan.paths().at(position).path);
    return paths;
}

// An unknown path fails the test without stopping it: position 0 is returned, so a mismatch
// reported after this failure may only follow from it.
std::size_t positionOf(const WatchPlan& plan, const std::string& path) {
    for (std::size_t i = 0; i < plan.paths().size(); ++i) {
        if (plan.paths()[i].path == path) return i;
    }
    ADD_FAILURE() << path << " is not watched";
    return 0;
}

TEST(WatchPlan, EachDirectoryIsWatchedWithItsParentOnce) {
    const WatchPlan plan({"config", "config/modes"});
    std::vector<std::pair<std::string, bool>> paths;
    // "." is here only as the parent of "config", hence false.
    for (const WatchedPath& watched : plan.paths()) paths.emplace_back(watched.path, watched.reportsFiles);
    // "config" is asked for and also the parent of "config/modes": its files are reported.
    EXPECT_EQ(paths,
              (std::vector<std::pair<std::string, bool>>{{".", false}, {"config", true}, {"config/modes", true}}));
}

TEST(WatchPlan, AnEntryOfAParentReplacesTheWatchedPathsAtAndUnderIt) {
    const WatchPlan plan({"config", "config/modes", "data/more/deep"});
    struct Case {
        std::string parent;
        std::string name;
        std::vector<std::string> replaced;
    };
    for (const Case& c : {
             Case{"config", "modes", {"config/modes"}},
             Case{".", "config", {"config", "config/modes"}},
             Case{"data/more", "deep", {"data/more/deep"}},
             // Other entries, and names that only begin alike.
             Case{"config", "numbers.yaml", {}},
             Case{"config", "modes.old", {}},
             Case{"config", "mode", {}},
             Case{".", "conf", {}},
             Case{".", "config.old", {}},
             Case{"config/modes", "global.yaml", {}},
         }) {
        SCOPED_TRACE(c.parent + " " + c.name);
        // For "." and "config" the joined path is plain "config", which must match "config/modes"
        // below it but not "configs" or "config.old".
        EXPECT_EQ(pathsAt(plan, plan.replacedBy(positionOf(plan, c.parent), c.name)), c.replaced);
    }
}

TEST(WatchPlan, ADirectoryGoneFromUnderItsWatchTakesWhatIsInsideIt) {
    // "configs" shares the prefix of "config" without being inside it, so only the loss of "." may
    // take it.
    const WatchPlan plan({"config", "config/modes", "configs"});
    EXPECT_EQ(pathsAt(plan, plan.replacedWith(positionOf(plan, "config"))),
              (std::vector<std::string>{"config", "config/modes"}));
    EXPECT_EQ(pathsAt(plan, plan.replacedWith(positionOf(plan, "config/modes"))),
              std::vector<std::string>{"config/modes"});
    EXPECT_EQ(pathsAt(plan, plan.replacedWith(positionOf(plan, "."))),
              (std::vector<std::string>{".", "config", "config/modes", "configs"}));
}

}  // namespace
}  // namespace voxmere::filewatch
