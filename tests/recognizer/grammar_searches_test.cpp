// Which named search a command grammar is built in or selected from: a grammar seen before is
// not built again, and the search the decoder holds is never rebuilt under it.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include <fmt/format.h>

#include "recognizer/engines/pocketsphinx/grammar_searches.h"

namespace voxmere::recognizer {
namespace {

TEST(GrammarSearches, AGrammarSeenBeforeIsSelectedNotBuilt) {
    GrammarSearches searches;
    const auto first = searches.choose("A", "");
    EXPECT_TRUE(first.build);
    const auto second = searches.choose("B", first.name);
    EXPECT_TRUE(second.build);
    EXPECT_NE(second.name, first.name);
    // Back and forth a thousand times: nothing more is built.
    for (int i = 0; i < 1000; ++i) {
        const auto again = searches.choose(i % 2 ? "B" : "A", i % 2 ? first.name : second.name);
        ASSERT_FALSE(again.build);
        ASSERT_EQ(again.name, i % 2 ? second.name : first.name);
    }
}

// More grammars than are kept: the least recently used one gives up its name, unless the decoder
// holds that search.
TEST(GrammarSearches, TheLeastRecentlyUsedGivesWayButNeverTheSearchInUse) {
    GrammarSearches searches;
    std::set<std::string> names;
    std::string inUse;
    for (std::size_t i = 0; i < GrammarSearches::capacity; ++i) {
        const auto choice = searches.choose(fmt::format("grammar {}", i), inUse);
        ASSERT_TRUE(choice.build);
        names.insert(choice.name);
        // The decoder took the first grammar and has held it since.
        if (i == 0) inUse = choice.name;
    }
    EXPECT_EQ(names.size(), GrammarSearches::capacity);
    // Grammar 0 is the oldest, but in use: grammar 1's name is taken.
    const auto grammar1 = searches.choose("grammar 1", "");
    ASSERT_FALSE(grammar1.build);
    const auto next = searches.choose("grammar 8", inUse);
    EXPECT_TRUE(next.build);
    EXPECT_NE(next.name, inUse);
    EXPECT_NE(next.name, grammar1.name) << "grammar 1 was used just now";
    EXPECT_TRUE(names.contains(next.name));
    // Grammar 2 lost its name to grammar 8 and is built again; grammar 0 was kept.
    EXPECT_TRUE(searches.choose("grammar 2", inUse).build);
    EXPECT_FALSE(searches.choose("grammar 0", "").build);
}

TEST(GrammarSearches, AGrammarIsBuiltAgainAfterTheDictionaryChangedOrItFailed) {
    GrammarSearches searches;
    const auto a = searches.choose("A", "");
    const auto b = searches.choose("B", a.name);
    searches.dictionaryChanged();
    const auto aAgain = searches.choose("A", b.name);
    EXPECT_TRUE(aAgain.build);
    EXPECT_FALSE(searches.choose("A", b.name).build);

    searches.forget(b.name);
    const auto bAgain = searches.choose("B", aAgain.name);
    EXPECT_TRUE(bAgain.build);
    EXPECT_NE(bAgain.name, aAgain.name);
}

}  // namespace
}  // namespace voxmere::recognizer
