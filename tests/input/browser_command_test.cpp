// How a BROWSER variable turns into the commands that open a page.

#include <gtest/gtest.h>

#include "input/browser_command.h"

namespace voxmere::input {
namespace {

using Commands = std::vector<std::vector<std::string>>;

struct Case {
    const char* variable;
    Commands expected;
};

TEST(BrowserCommands, ParsesTheVariable) {
    // Colons separate commands and empty ones vanish, so ":::" gives none. Spaces separate
    // arguments, and a run of them counts as one. The page replaces %s, even inside a word, or is
    // appended when no %s occurs; %% becomes a single percent sign, and other percent signs stay
    // as they are.
    const std::vector<Case> cases = {
        {"", {}},
        {":::", {}},
        {"firefox", {{"firefox", "/d/i.html"}}},
        {"lynx:w3m", {{"lynx", "/d/i.html"}, {"w3m", "/d/i.html"}}},
        {":lynx::w3m:", {{"lynx", "/d/i.html"}, {"w3m", "/d/i.html"}}},
        {"open -a %s --flag", {{"open", "-a", "/d/i.html", "--flag"}}},
        {"wrap  --shot=x.png", {{"wrap", "--shot=x.png", "/d/i.html"}}},
        {"show --url=%s", {{"show", "--url=/d/i.html"}}},
        {"echo 100%% %s", {{"echo", "100%", "/d/i.html"}}},
        {"echo 100%%", {{"echo", "100%", "/d/i.html"}}},
        {"echo %d", {{"echo", "%d", "/d/i.html"}}},
        {"echo trailing%", {{"echo", "trailing%", "/d/i.html"}}},
        {"a %s:b", {{"a", "/d/i.html"}, {"b", "/d/i.html"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(browserCommands(c.variable, "/d/i.html"), c.expected) << "BROWSER=" << c.variable;
    }
}

// The page is put in after the words are split and is not expanded itself: its space does not
// divide it, and its own "%s" survives.
TEST(BrowserCommands, TargetIsOneArgumentEvenWithSpacesOrPercents) {
    EXPECT_EQ(browserCommands("view %s", "/my dir/100%s.html"), (Commands{{"view", "/my dir/100%s.html"}}));
    EXPECT_EQ(browserCommands("view", "/my dir/a.html"), (Commands{{"view", "/my dir/a.html"}}));
}

}  // namespace
}  // namespace voxmere::input
