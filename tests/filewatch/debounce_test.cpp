#include <chrono>

#include <gtest/gtest.h>

#include "filewatch/debounce.h"
#include "filewatch/settings_watch.h"

namespace voxmere::filewatch {
namespace {

using namespace std::chrono_literals;
using Files = std::set<std::string>;

TEST(Debounce, ABurstSettlesOnceAfterItsLastChange) {
    Debounce debounce(300ms);
    const Debounce::Clock::time_point start{};
    EXPECT_FALSE(debounce.due());
    EXPECT_EQ(debounce.take(start + 1h), Files{});

    debounce.note("config/modes/a.yaml", start);
    debounce.note("config/modes/a.yaml", start + 200ms);
    debounce.note("config/numbers.yaml", start + 400ms);
    EXPECT_EQ(debounce.due(), start + 700ms);
    EXPECT_EQ(debounce.take(start + 699ms), Files{});  // the last change is not yet quiet long enough
    EXPECT_EQ(debounce.take(start + 700ms), (Files{"config/modes/a.yaml", "config/numbers.yaml"}));
    EXPECT_FALSE(debounce.due());
    EXPECT_EQ(debounce.take(start + 2h), Files{});

    debounce.note("config/modes/b.yaml", start + 3h);
    EXPECT_EQ(debounce.take(start + 3h + 300ms), Files{"config/modes/b.yaml"});
}

TEST(SettingsFiles, OnlyTheFilesAReloadReads) {
    const std::pair<const char*, bool> cases[] = {
        {"config/numbers.yaml", true},
        {"config/modes/global.yaml", true},
        {"config/modes/my mode.yaml", true},
        {"config/settings.yaml", false},            // read once at start only
        {"config/modes/global.yml", false},
        {"config/modes/global.yaml~", false},       // an editor's backup
        {"config/modes/.global.yaml.swp", false},   // an editor's swap file
        {"config/modes/.hidden.yaml", false},       // a temporary file saved by rename
        {"config/modes/.#global.yaml", false},      // an editor's lock file
        {"config/modes/4913", false},
        {"config/modes/.yaml", false},
        {"config/modes/sub/x.yaml", false},
        {"config/numbers.yaml.tmp", false},
        // A directory reported as a whole may hold any of them.
        {"config/modes/", true},
        {"config/", true},
        {"config/modes", false},                     // the entry of the directory in its parent
        {"help/", false},
    };
    for (const auto& [file, wanted] : cases) EXPECT_EQ(isSettingsFile(file), wanted) << file;
}

}  // namespace
}  // namespace voxmere::filewatch
