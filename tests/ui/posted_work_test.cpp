#include "ui/posted_work.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace voxmere::ui {
namespace {

using ::testing::ElementsAre;

// Counts how many copies of what a posted item carries are alive.
struct Carried {
    explicit Carried(std::shared_ptr<int> alive) : alive_(std::move(alive)) { ++*alive_; }
    Carried(const Carried& other) : alive_(other.alive_) { ++*alive_; }
    Carried& operator=(const Carried&) = delete;
    ~Carried() { --*alive_; }
    std::shared_ptr<int> alive_;
};

TEST(PostedWork, RunsInPostOrderAndWakesOncePerItemWithItsMessage) {
    PostedWork posted;
    std::vector<PostedMessage> wakes;
    posted.open([&](PostedMessage m) {
        wakes.push_back(m);
        return true;
    });
    std::vector<int> ran;
    EXPECT_TRUE(posted.post(PostedMessage::UpdateActiveModes, [&] { ran.push_back(1); }));
    EXPECT_TRUE(posted.post(PostedMessage::AppendHistory, [&] { ran.push_back(2); }));
    EXPECT_TRUE(posted.post(PostedMessage::OpenMessageBox, [&] { ran.push_back(3); }));
    EXPECT_THAT(wakes, ElementsAre(PostedMessage::UpdateActiveModes, PostedMessage::AppendHistory,
                                   PostedMessage::OpenMessageBox));
    EXPECT_TRUE(ran.empty());
    while (posted.runNext()) {
    }
    EXPECT_THAT(ran, ElementsAre(1, 2, 3));
    EXPECT_EQ(posted.handled(), 3u);
}

TEST(PostedWork, ReleasesWorkThatCannotBeDelivered) {
    auto alive = std::make_shared<int>(0);
    PostedWork posted;
    // Not open yet: refused and released.
    EXPECT_FALSE(posted.post(PostedMessage::AppendHistory, [c = Carried(alive)] {}));
    EXPECT_EQ(*alive, 0);

    bool wakeWorks = false;
    posted.open([&](PostedMessage) { return wakeWorks; });
    // The wake-up fails (a full message queue): released, and nothing is left to run.
    EXPECT_FALSE(posted.post(PostedMessage::AppendHistory, [c = Carried(alive)] {}));
    EXPECT_EQ(*alive, 0);
    EXPECT_FALSE(posted.runNext());

    wakeWorks = true;
    bool ran = false;
    EXPECT_TRUE(posted.post(PostedMessage::AppendHistory, [c = Carried(alive)] {}));
    EXPECT_TRUE(posted.post(PostedMessage::AppendHistory, [&ran] { ran = true; }));
    EXPECT_EQ(*alive, 1);
    // The loop ended with work still queued: closing releases it unrun.
    posted.close();
    EXPECT_EQ(*alive, 0);
    EXPECT_FALSE(posted.runNext());
    EXPECT_FALSE(ran);
    EXPECT_FALSE(posted.post(PostedMessage::AppendHistory, [c = Carried(alive)] {}));
    EXPECT_EQ(*alive, 0);
}

TEST(PostedWork, ManyThreadsPostWhileTheWindowThreadRuns) {
    PostedWork posted;
    std::atomic<int> wakes{0};
    posted.open([&](PostedMessage) {
        ++wakes;
        return true;
    });
    constexpr int threads = 4;
    constexpr int each = 500;
    std::vector<int> lastSeen(threads, -1);
    bool ordered = true;
    std::atomic<bool> done{false};
    std::thread window([&] {
        for (;;) {
            const bool finished = done.load();
            if (!posted.runNext() && finished) return;
        }
    });
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < each; ++i) {
                posted.post(PostedMessage::UpdateMicrophoneLevel, [&, t, i] {
                    if (i != lastSeen[t] + 1) ordered = false;
                    lastSeen[t] = i;
                });
            }
        });
    }
    for (std::thread& p : posters) p.join();
    done = true;
    window.join();
    EXPECT_EQ(posted.handled(), static_cast<std::size_t>(threads * each));
    EXPECT_EQ(wakes.load(), threads * each);
    EXPECT_TRUE(ordered);
}

// A window thread whose toolkit loop is gone waits for work itself: it runs what was queued
// before, then sleeps until more comes, and stops waiting once the queue is closed.
TEST(PostedWork, AWindowThreadWithoutALoopWaitsForWork) {
    PostedWork posted;
    posted.open([](PostedMessage) { return true; });
    std::vector<int> ran;
    posted.post(PostedMessage::AppendHistory, [&] { ran.push_back(1); });
    std::atomic<bool> closed{false};
    std::thread window([&] {
        while (posted.runNextWaiting()) {
        }
        closed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    posted.post(PostedMessage::AppendHistory, [&] { ran.push_back(2); });
    posted.post(PostedMessage::Quit, [&] { ran.push_back(3); });
    // Everything is run before the queue is closed.
    while (posted.handled() < 3) std::this_thread::yield();
    EXPECT_FALSE(closed.load());
    posted.close();
    window.join();
    EXPECT_THAT(ran, ElementsAre(1, 2, 3));
}

}  // namespace
}  // namespace voxmere::ui
