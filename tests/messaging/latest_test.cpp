// The one-slot channel that keeps only the newest value.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "messaging/channel.h"

namespace voxmere::messaging {
namespace {

using namespace std::chrono_literals;

TEST(Latest, TheNewestValueWinsAndIsTakenOnce) {
    Latest<int> level;
    EXPECT_FALSE(level.tryReceive());
    for (int value : {1, 2, 3}) level.send(value);
    EXPECT_EQ(level.tryReceive(), 3);
    EXPECT_FALSE(level.tryReceive());
    level.send(4);
    EXPECT_EQ(level.receive(), 4);
    EXPECT_FALSE(level.tryReceive());
}

// Nobody reading must never hold up the sender.
TEST(Latest, SendingNeverBlocksWithoutAReceiver) {
    Latest<int> level;
    for (int value = 0; value < 100000; ++value) level.send(value);
    EXPECT_EQ(level.tryReceive(), 99999);
}

TEST(Latest, ReceiveForGivesUpAfterTheLimitAndKeepsALaterValue) {
    Latest<int> level;
    const auto start = Clock::now();
    EXPECT_FALSE(level.receiveFor(20ms));
    EXPECT_GE(Clock::now() - start, 20ms);
    // A value sent after a receive gave up waits for the next receive.
    level.send(7);
    EXPECT_EQ(level.receiveFor(0ms), 7);
}

// A receiver already asleep is woken by every send, however the two interleave.
TEST(Latest, ABlockedReceiverIsAlwaysWoken) {
    Latest<int> level;
    Channel<bool> received(0);
    std::thread receiver([&] {
        for (int round = 0; round < 2000; ++round) {
            EXPECT_EQ(level.receive(), round);
            received.send(true);
        }
    });
    for (int round = 0; round < 2000; ++round) {
        level.send(round);
        received.receive();
    }
    receiver.join();
}

TEST(Latest, WakesASelectAndDeliversTheNewest) {
    Latest<int> level;
    Channel<bool> quit(0);
    level.send(1);
    level.send(2);
    int shown = 0;
    bool quitTaken = false;
    Select select;
    select.on(level, [&](int value) { shown = value; }).on(quit, [&](bool) { quitTaken = true; });
    ASSERT_TRUE(select.waitFor(10s));
    EXPECT_EQ(shown, 2);
    EXPECT_FALSE(select.waitFor(10ms));

    // While the select waits, a send wakes it at once.
    std::thread late([&] {
        std::this_thread::sleep_for(20ms);
        level.send(3);
    });
    ASSERT_TRUE(select.waitFor(10s));
    late.join();
    EXPECT_EQ(shown, 3);
    EXPECT_FALSE(quitTaken);
}

}  // namespace
}  // namespace voxmere::messaging
