/*
 * Checks the channel's contract between threads: order, waiting on a full channel, handover
 * without a buffer, receiving with a limit, and dropping sends. The Bus tests then pin the
 * capacities and the utterance counter that the services build on. Where a test has to show that a
 * send is waiting, it gives the sending thread a short sleep and looks at an atomic flag set after
 * the send.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "messaging/channel.h"
#include "messaging/bus.h"

namespace voxmere::messaging {
namespace {

using namespace std::chrono_literals;

TEST(Channel, KeepsOrderAndCountsQueuedRecords) {
    Channel<int> channel(100);
    // Exactly as many sends as the channel has room for, so this single thread can fill it without
    // waiting for a receiver.
    for (int i = 0; i < 100; ++i) channel.send(i);
    EXPECT_EQ(channel.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(channel.receive(), i);
    EXPECT_EQ(channel.size(), 0u);
}

TEST(Channel, SenderOnFullChannelWaitsUntilOneIsTakenAndNothingIsLost) {
    Channel<int> channel(100);
    for (int i = 0; i < 100; ++i) channel.send(i);
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        channel.send(100);
        sent = true;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(sent.load()) << "the 101st send must wait";
    // Taking the oldest record, 0, frees the one slot the waiting sender needs. Its record 100
    // then goes behind those already queued, so 1 to 100 follow in order.
    EXPECT_EQ(channel.receive(), 0);
    sender.join();
    EXPECT_TRUE(sent.load());
    for (int i = 1; i <= 100; ++i) EXPECT_EQ(channel.receive(), i);
}

TEST(Channel, RendezvousSendCompletesOnlyWhenTaken) {
    // Capacity 0 means there is no slot to leave a record in: send returns once a receiver has
    // taken the value.
    Channel<bool> quit(0);
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        quit.send(true);
        sent = true;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(sent.load());
    EXPECT_TRUE(quit.receive());
    sender.join();
    EXPECT_TRUE(sent.load());
}

TEST(Channel, RendezvousTrySendNeverSucceedsWithoutAReceiver) {
    Channel<int> channel(0);
    // With no receiver waiting, trySend has nobody to hand the value to and gives up, and the
    // failed attempt leaves nothing behind for tryReceive.
    EXPECT_FALSE(channel.trySend(1));
    EXPECT_FALSE(channel.tryReceive().has_value());
}

TEST(Channel, ReceiveForGivesUpAfterTheLimitAndTakesWhatArrives) {
    Channel<int> channel(1);
    EXPECT_FALSE(channel.receiveFor(20ms).has_value());
    std::thread sender([&] {
        std::this_thread::sleep_for(20ms);
        channel.send(7);
    });
    // The limit is far longer than the sender's 20 ms pause, so a slow machine does not fail the
    // test; the call returns as soon as the 7 arrives.
    EXPECT_EQ(channel.receiveFor(10s), 7);
    sender.join();
}

TEST(Channel, OneSlotReplyNeverBlocksTheAnswerEvenWithoutAWaiter) {
    CloseGuideReply reply = makeCloseGuideReply();
    EXPECT_FALSE(reply->receiveFor(10ms).has_value());  // the asker gave up
    reply->send(true);                                    // must not block
    // The late answer stays in the reply's single slot, where nobody has to collect it.
    EXPECT_EQ(reply->size(), 1u);
}

TEST(Channel, ConcurrentSendersLoseNothingAndKeepTheirOwnOrder) {
    constexpr int senders = 8;
    constexpr int perSender = 2000;
    // 16000 records pass through 100 slots, so the senders keep running into a full channel and
    // waiting for room.
    Channel<std::pair<int, int>> channel(100);
    std::vector<std::thread> threads;
    for (int s = 0; s < senders; ++s) {
        threads.emplace_back([&, s] {
            for (int i = 0; i < perSender; ++i) channel.send({s, i});
        });
    }
    std::vector<int> next(senders, 0);
    // Receiving has to come before the joins: the senders cannot finish until their records are
    // taken.
    for (int n = 0; n < senders * perSender; ++n) {
        auto [sender, index] = channel.receive();
        // Records of different senders may mix freely, but those of one sender must arrive as 0,
        // 1, 2 and so on. A lost, repeated or swapped record breaks that sender's count.
        EXPECT_EQ(index, next[sender]);
        next[sender] = index + 1;
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(channel.size(), 0u);
}

TEST(Channel, DroppedSendsNeverBlockAndAreReported) {
    Channel<int> channel(1);
    std::atomic<int> dropped{0};
    channel.dropSends([&] { ++dropped; });
    // With one slot and no receiver, an ordinary second send would wait forever. Here all 150 are
    // dropped, including the first, for which there was room.
    for (int i = 0; i < 150; ++i) channel.send(i);
    EXPECT_EQ(dropped.load(), 150);
    EXPECT_EQ(channel.size(), 0u);
}

TEST(Channel, DroppingReleasesASenderAlreadyWaitingForRoom) {
    Channel<int> channel(1);
    channel.send(1);
    std::atomic<int> dropped{0};
    std::thread sender([&] { channel.send(2); });  // waits: the channel is full
    std::this_thread::sleep_for(20ms);
    channel.dropSends([&] { ++dropped; });
    sender.join();
    // Only the waiting 2 is dropped and reported. The 1 was queued before dropping began and can
    // still be received.
    EXPECT_EQ(dropped.load(), 1);
    EXPECT_EQ(channel.receive(), 1);
}

TEST(Bus, RequestChannelsHoldOneHundredAndQuitChannelsNone) {
    Bus bus;
    for (std::size_t capacity : {bus.ErrorChannel.capacity(), bus.MasterChannel.capacity(),
                                 bus.MicrophoneChannel.capacity(), bus.RecognizerChannel.capacity(),
                                 bus.InterpreterChannel.capacity(), bus.UiChannel.capacity()}) {
        EXPECT_EQ(capacity, 100u);
    }
    // Capacity 0 makes a quit signal a handover: the supervisor's send returns when the service
    // has taken it.
    for (std::size_t capacity : {bus.MicrophoneQuitChannel.capacity(), bus.RecognizerQuitChannel.capacity(),
                                 bus.InterpreterQuitChannel.capacity(), bus.UiQuitChannel.capacity(),
                                 bus.MimicQuitChannel.capacity()}) {
        EXPECT_EQ(capacity, 0u);
    }
}

TEST(Bus, UtteranceNumbersCountUpFromOneAndEachBusCountsAlone) {
    Bus first;
    Bus second;
    // Before the first next, current is 0, a number that next does not hand out. Reading current
    // does not advance the counter.
    EXPECT_EQ(first.utterances.current(), 0);
    EXPECT_EQ(first.utterances.next(), 1);
    EXPECT_EQ(first.utterances.next(), 2);
    EXPECT_EQ(first.utterances.current(), 2);
    EXPECT_EQ(second.utterances.next(), 1);
}

}  // namespace
}  // namespace voxmere::messaging
