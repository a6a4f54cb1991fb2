#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "master/quit_signals.h"
#include "messaging/channels.h"

namespace voxmere::master {
namespace {

using namespace std::chrono_literals;

// Libraries may start threads before main: they do not block the quit signals, and a signal
// taken on one of them must still become a quit request instead of ending the process.
TEST(QuitSignals, SignalsOnAnyThreadBecomeQuitRequests) {
    std::atomic<bool> stop{false};
    std::thread earlier([&] {
        while (!stop) std::this_thread::sleep_for(5ms);
    });
    {
        QuitSignals signals;
        pthread_kill(earlier.native_handle(), SIGTERM);
        auto request = messaging::MasterChannel.receiveFor(5s);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->Type, messaging::MasterRequestType_Quit);
        kill(getpid(), SIGINT);
        request = messaging::MasterChannel.receiveFor(5s);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->Type, messaging::MasterRequestType_Quit);
    }
    stop = true;
    earlier.join();
    messaging::MasterChannel.reset();
}

}  // namespace
}  // namespace voxmere::master
