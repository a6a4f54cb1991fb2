// The ring between the audio device's thread and the microphone task: whole pushes and pops in
// order across the wrap, and refusals that leave the contents as they were.

#include "microphone/sample_ring.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace voxmere::microphone {
namespace {

// One step: push `count` samples counting on from the last pushed, or pop `count` and expect
// them to be the next in order; `accepted` is whether the ring takes the step.
struct Step {
    enum class Kind { Push, Pop } kind;
    std::size_t count;
    bool accepted;
};

struct Case {
    std::string name;
    std::size_t capacity;
    std::vector<Step> steps;
    std::size_t sizeAfter;
};

using Kind = Step::Kind;

class SampleRingTest : public ::testing::TestWithParam<Case> {};

TEST_P(SampleRingTest, KeepsOrderAndRefusesWhole) {
    const Case& c = GetParam();
    SampleRing ring(c.capacity);
    // Samples are numbered from 1 upwards, so none of them can equal the -1 that fills the pop
    // buffers below.
    std::int16_t nextPushed = 1, nextPopped = 1;
    for (std::size_t index = 0; index < c.steps.size(); ++index) {
        const Step& step = c.steps[index];
        SCOPED_TRACE("step " + std::to_string(index));
        if (step.kind == Kind::Push) {
            std::vector<std::int16_t> samples(step.count);
            std::iota(samples.begin(), samples.end(), nextPushed);
            ASSERT_EQ(ring.push(samples), step.accepted);
            // A refused push leaves the counter alone, and the next accepted one offers the same
            // numbers again. If the ring had kept part of the refused samples, later pops would
            // find them repeated.
            if (step.accepted) nextPushed = static_cast<std::int16_t>(nextPushed + step.count);
        } else {
            // The filler shows whether a refused pop wrote anything: the buffer must then still
            // hold -1 throughout.
            std::vector<std::int16_t> samples(step.count, -1);
            ASSERT_EQ(ring.pop(samples), step.accepted);
            std::vector<std::int16_t> expected(step.count, -1);
            if (step.accepted) {
                std::iota(expected.begin(), expected.end(), nextPopped);
                nextPopped = static_cast<std::int16_t>(nextPopped + step.count);
            }
            EXPECT_EQ(samples, expected);
        }
    }
    // Catches samples left over or lost that no pop in the steps would have come across.
    EXPECT_EQ(ring.size(), c.sizeAfter);
}

// In WrapsAroundTheEnd, 1 to 4 go in and 1 to 3 come out; 5 to 8 then fill all five places,
// running past the end of the storage, and the last pop must give 4 to 8. WrapsManyTimes ends with
// 7 and 8 pushed and only 7 popped, hence one sample left.
INSTANTIATE_TEST_SUITE_P(
    Steps, SampleRingTest,
    ::testing::Values(
        Case{"FillsExactly", 6, {{Kind::Push, 3, true}, {Kind::Push, 3, true}, {Kind::Pop, 6, true}}, 0},
        Case{"RefusesPushThatWouldNotFit", 6,
             {{Kind::Push, 4, true}, {Kind::Push, 3, false}, {Kind::Pop, 4, true}}, 0},
        Case{"RefusesPopOfMoreThanHeld", 6,
             {{Kind::Push, 2, true}, {Kind::Pop, 3, false}, {Kind::Push, 1, true}, {Kind::Pop, 3, true}}, 0},
        Case{"WrapsAroundTheEnd", 5,
             {{Kind::Push, 4, true}, {Kind::Pop, 3, true}, {Kind::Push, 4, true}, {Kind::Pop, 5, true}}, 0},
        Case{"WrapsManyTimes", 3,
             {{Kind::Push, 2, true}, {Kind::Pop, 2, true}, {Kind::Push, 3, true}, {Kind::Pop, 1, true},
              {Kind::Push, 1, true}, {Kind::Pop, 3, true}, {Kind::Push, 2, true}, {Kind::Pop, 1, true}},
             1},
        Case{"FullRingRefusesOneMore", 4,
             {{Kind::Push, 4, true}, {Kind::Push, 1, false}, {Kind::Pop, 1, true}, {Kind::Push, 1, true},
              {Kind::Pop, 4, true}},
             0},
        Case{"EmptyStepsAlwaysSucceed", 2,
             {{Kind::Pop, 0, true}, {Kind::Push, 2, true}, {Kind::Push, 0, true}, {Kind::Pop, 2, true}}, 0}),
    [](const auto& info) { return info.param.name; });

TEST(SampleRing, ClearForgetsWhatWasHeld) {
    SampleRing ring(4);
    const std::vector<std::int16_t> first{1, 2, 3}, second{7, 8, 9, 10};
    ASSERT_TRUE(ring.push(first));
    ring.clear();
    EXPECT_EQ(ring.size(), 0u);
    // Four samples need the whole capacity, so this push would be refused if clear() had left even
    // one of the first three behind. The values differ from those of the first push, so stale data
    // would show in the pop.
    ASSERT_TRUE(ring.push(second));
    std::vector<std::int16_t> out(4);
    ASSERT_TRUE(ring.pop(out));
    EXPECT_EQ(out, second);
}

}  // namespace
}  // namespace voxmere::microphone
