/*
 * Checks that the two halves of a history entry, which may arrive interleaved or in reverse order,
 * are joined by number into one text. Each case feeds its halves in order to a fresh
 * HistoryEntries and compares what comes out, and in what order, with the expected list.
 */
#include "ui/history_entries.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace voxmere::ui {
namespace {

using ::testing::ElementsAreArray;

// One half of an entry as it arrives: an opening or a completion of the entry numbered.
struct Half {
    bool opening;
    // 0 marks an unnumbered half. A completion numbered 0 with no opening waiting is shown at once
    // as a line of its own, whereas a numbered one waits for its opening.
    std::int64_t number;
    std::string text;
};

std::vector<std::string> entries(const std::vector<Half>& arrivals) {
    HistoryEntries history;
    std::vector<std::string> shown;
    for (const Half& half : arrivals) {
        // Either call may yield the finished entry, whichever half comes second. In the overtaking
        // case, complete(5) returns nothing and open(5) later returns "\n5. go -> [go]", ahead of
        // entry 6, which is still waiting for its result.
        auto entry = half.opening ? history.open(half.number, half.text) : history.complete(half.number, half.text);
        if (entry) shown.push_back(*entry);
    }
    return shown;
}

TEST(HistoryEntries, EachEntryKeepsItsOwnResult) {
    struct Case {
        const char* what;
        std::vector<Half> arrivals;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases{
        {"three phrases queued while the interpreter was busy",
         {{true, 1, "\n1. hang on -> "}, {true, 2, "\n2. comma -> "}, {true, 3, "\n3. full stop -> "},
          {false, 1, "[hang on](2000) "}, {false, 2, "[comma]"}, {false, 3, "[full stop]"}},
         {"\n1. hang on -> [hang on](2000) ", "\n2. comma -> [comma]", "\n3. full stop -> [full stop]"}},
        {"a line of its own arrives between an opening and its completion",
         {{true, 4, "\n4. hello -> "}, {false, 0, "\nApplication firefox: browser on"}, {false, 4, "hello"}},
         {"\nApplication firefox: browser on", "\n4. hello -> hello"}},
        {"the completion overtakes its opening",
         {{false, 5, "[go]"}, {true, 6, "\n6. stop -> "}, {true, 5, "\n5. go -> "}, {false, 6, "[stop]"}},
         {"\n5. go -> [go]", "\n6. stop -> [stop]"}},
        {"unnumbered halves join as before",
         {{true, 0, "\n1. Recognizer (5ms): "}, {true, 0, "\"hello\" -> "}, {false, 0, "Hello"}, {false, 0, "\nalone"}},
         {"\n1. Recognizer (5ms): \"hello\" -> Hello", "\nalone"}},
        {"an entry opened twice under one number collects both openings",
         {{true, 7, "\n7. a"}, {true, 7, " b -> "}, {false, 7, "done"}},
         {"\n7. a b -> done"}},
    };
    for (const Case& c : cases) {
        EXPECT_THAT(entries(c.arrivals), ElementsAreArray(c.shown)) << c.what;
    }
}

}  // namespace
}  // namespace voxmere::ui
