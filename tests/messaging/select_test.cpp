/*
 * Checks how one thread waits on several channels through Select and how a Ticker feeds such a
 * wait. Handlers are registered with on, and a wait takes one record and runs its handler on the
 * waiting thread, so the handlers here change plain local variables without locks. The tests cover
 * records queued beforehand, sends that arrive during the wait, handovers without a buffer, time
 * limits and fairness between channels.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "messaging/channel.h"

namespace voxmere::messaging {
namespace {

using namespace std::chrono_literals;

TEST(Select, TakesWhicheverChannelIsReady) {
    Channel<int> numbers(10);
    Channel<std::string> texts(10);
    std::vector<std::string> seen;
    Select select;
    select.on(numbers, [&](int n) { seen.push_back(std::to_string(n)); })
        .on(texts, [&](std::string t) { seen.push_back(t); });

    // Only one channel has a record at each wait, so the order in seen does not depend on which
    // channel the select looks at first.
    texts.send("a");
    select.wait();
    numbers.send(1);
    select.wait();
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "1"}));
}

TEST(Select, WakesForASendThatHappensWhileWaiting) {
    Channel<int> first(1), second(1);
    int got = 0;
    std::thread sender([&] {
        std::this_thread::sleep_for(30ms);
        second.send(42);
    });
    Select select;
    // The handler of first negates its value, so a record delivered to the wrong handler would
    // give -42 instead of 42.
    select.on(first, [&](int v) { got = -v; }).on(second, [&](int v) { got = v; });
    select.wait();
    sender.join();
    EXPECT_EQ(got, 42);
}

TEST(Select, TakesARendezvousSendAndReleasesTheSender) {
    Channel<int> requests(100);
    Channel<bool> quit(0);
    std::atomic<bool> quitSent{false};
    std::thread supervisor([&] {
        quit.send(true);
        quitSent = true;
    });
    bool quitTaken = false;
    Select select;
    // The select has to count as a receiver for the unbuffered channel; otherwise the supervisor's
    // send would not complete and the join below would hang.
    select.on(requests, [](int) {}).on(quit, [&](bool) { quitTaken = true; });
    select.wait();
    supervisor.join();
    EXPECT_TRUE(quitTaken);
    EXPECT_TRUE(quitSent);
}

TEST(Select, TimesOutWhenNothingArrives) {
    Channel<int> channel(1);
    bool ran = false;
    Select select;
    select.on(channel, [&](int) { ran = true; });
    const auto start = Clock::now();
    EXPECT_FALSE(select.waitFor(30ms));
    // The wait may last longer than its limit but must not give up early.
    EXPECT_GE(Clock::now() - start, 30ms);
    EXPECT_FALSE(ran);
}

TEST(Select, NoChannelStarvesAnotherThatIsAlwaysReady) {
    Channel<int> busy(100), quiet(100);
    for (int i = 0; i < 100; ++i) busy.send(i);
    quiet.send(1);
    int busyTaken = 0;
    bool quietTaken = false;
    Select select;
    select.on(busy, [&](int) { ++busyTaken; }).on(quiet, [&](int) { quietTaken = true; });
    // The busy channel starts with 100 records and is still ready at every wait. A select that
    // favoured the first registered channel would take three numbers from it and leave quiet
    // unserved.
    for (int i = 0; i < 3 && !quietTaken; ++i) select.wait();
    EXPECT_TRUE(quietTaken);
}

TEST(Select, ManySendersOnSeveralChannelsReachOneReceiver) {
    constexpr int perChannel = 3000;
    // Two buffered channels and one without a buffer, so queued records and direct handovers
    // compete in the same select.
    Channel<int> a(100), b(100), c(0);
    std::thread ta([&] { for (int i = 0; i < perChannel; ++i) a.send(i); });
    std::thread tb([&] { for (int i = 0; i < perChannel; ++i) b.send(i); });
    std::thread tc([&] { for (int i = 0; i < perChannel; ++i) c.send(i); });
    int nextA = 0, nextB = 0, nextC = 0;
    Select select;
    // Each handler compares the value with its channel's own counter and then advances it:
    // channels may interleave, but the records within one must stay in order.
    select.on(a, [&](int v) { EXPECT_EQ(v, nextA++); })
        .on(b, [&](int v) { EXPECT_EQ(v, nextB++); })
        .on(c, [&](int v) { EXPECT_EQ(v, nextC++); });
    // 9000 waits for 9000 records, one each. A lost record would leave the last wait hanging, and
    // the senders can be joined only once everything is taken.
    for (int i = 0; i < 3 * perChannel; ++i) select.wait();
    ta.join();
    tb.join();
    tc.join();
    EXPECT_EQ(nextA + nextB + nextC, 3 * perChannel);
}

TEST(Ticker, TicksIntoASelectAndKeepsAtMostOnePendingTick) {
    Ticker ticker;
    Channel<int> requests(1);
    ticker.start(5ms);
    int ticks = 0;
    Select select;
    select.on(ticker.channel(), [&](Clock::time_point) { ++ticks; }).on(requests, [](int) {});
    for (int i = 0; i < 3; ++i) select.wait();
    EXPECT_EQ(ticks, 3);

    // About eight ticks of 5 ms fall due in this pause, but the channel keeps one, so a slow
    // receiver does not face a backlog.
    std::this_thread::sleep_for(40ms);  // several periods pass unobserved
    EXPECT_EQ(ticker.channel().size(), 1u);
    // Stopping also discards the tick that was still pending, which is why the size falls from 1
    // to 0 without a receive.
    ticker.stop();
    EXPECT_FALSE(ticker.running());
    EXPECT_EQ(ticker.channel().size(), 0u) << "no tick arrives after stop";
    // Four more periods pass, enough for a ticker that was still running to show itself.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(ticker.channel().size(), 0u);
}

}  // namespace
}  // namespace voxmere::messaging
