#include <pthread.h>
#include <signal.h>

#include <thread>

#include <gtest/gtest.h>

#include "master/quit_signals.h"
#include "messaging/bus.h"

namespace voxmere::master {
namespace {

using namespace std::chrono_literals;

// Generous: a sanitizer build on a loaded machine may take seconds to run a deferred handler,
// and a request that arrives returns at once.
constexpr auto RequestLimit = 60s;

// Libraries may start threads before main: they do not block the quit signals, and a signal
// taken on one of them must still become a quit request instead of ending the process. Without
// such a thread the listening thread takes a signal sent to the process while it waits.
TEST(QuitSignals, SignalsOnAnyThreadBecomeQuitRequests) {
    std::jthread earlier([](std::stop_token stop) {
        while (!stop.stop_requested()) std::this_thread::sleep_for(5ms);
    });
    messaging::Bus bus;
    {
        QuitSignals signals(bus);
        pthread_kill(earlier.native_handle(), SIGTERM);
        auto request = bus.MasterChannel.receiveFor(RequestLimit);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->Type, messaging::MasterRequestType_Quit);
        earlier.request_stop();
        earlier.join();
        kill(getpid(), SIGINT);
        request = bus.MasterChannel.receiveFor(RequestLimit);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->Type, messaging::MasterRequestType_Quit);
    }
}

}  // namespace
}  // namespace voxmere::master
