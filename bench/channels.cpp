// Cross-thread hand-off through the channels: the target is a median under 20 µs.
#include <benchmark/benchmark.h>

#include <thread>

#include "messaging/channel.h"

namespace voxmere::messaging {
namespace {

// Each round trip is two hand-offs; report the time of one.
void reportHandOffTime(benchmark::State& state) {
    state.counters["per_hand_off"] = benchmark::Counter(
        2.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One record to a second thread and its answer back; half of a round trip is one hand-off.
void BM_ChannelRoundTrip(benchmark::State& state) {
    Channel<int> there(100), back(100);
    std::thread echo([&] {
        for (;;) {
            const int value = there.receive();
            back.send(value);
            if (value < 0) return;
        }
    });
    for (auto _ : state) {
        there.send(1);
        benchmark::DoNotOptimize(back.receive());
    }
    there.send(-1);
    back.receive();
    echo.join();
    reportHandOffTime(state);
}
BENCHMARK(BM_ChannelRoundTrip)->UseRealTime();

// The same round trip, with the receiver waiting on three channels at once.
void BM_ThreeChannelSelectRoundTrip(benchmark::State& state) {
    Channel<int> first(100), second(100), third(100), back(100);
    std::thread echo([&] {
        bool running = true;
        Select select;
        select.on(first, [&](int v) { back.send(v); })
            .on(second, [&](int v) { back.send(v); })
            .on(third, [&](int v) {
                back.send(v);
                running = false;
            });
        while (running) select.wait();
    });
    int turn = 0;
    for (auto _ : state) {
        (turn++ % 2 == 0 ? first : second).send(1);
        benchmark::DoNotOptimize(back.receive());
    }
    third.send(-1);
    back.receive();
    echo.join();
    reportHandOffTime(state);
}
BENCHMARK(BM_ThreeChannelSelectRoundTrip)->UseRealTime();

}  // namespace
}  // namespace voxmere::messaging
