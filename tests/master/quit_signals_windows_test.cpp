#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "master/console_control_windows.h"
#include "master/quit_signals.h"
#include "messaging/bus.h"

namespace voxmere::master {
namespace {

using namespace std::chrono_literals;
class ConsoleControlTest : public ::testing::Test {
protected:
    bool quitRequested(std::chrono::milliseconds limit) {
        auto request = bus.MasterChannel.receiveFor(limit);
        return request && request->Type == messaging::MasterRequestType_Quit;
    }

    messaging::Bus bus;
};

TEST_F(ConsoleControlTest, InterruptAndBreakRequestQuitAndReturnAtOnce) {
    QuitSignals signals(bus);
    for (DWORD event : {CTRL_C_EVENT, CTRL_BREAK_EVENT}) {
        EXPECT_TRUE(consoleControlHandler(event)) << event;
        EXPECT_TRUE(quitRequested(0ms)) << event;
    }
}

// Windows ends the process when the handler returns from these events, so it must hold on
// until the program has shut down, which ends with QuitSignals' destruction.
TEST_F(ConsoleControlTest, CloseLogoffAndShutdownWaitForTheEndOfTheShutdown) {
    for (DWORD event : {CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT}) {
        auto signals = std::make_unique<QuitSignals>(bus);
        std::atomic<bool> returned{false};
        std::thread handler([&] {
            EXPECT_TRUE(consoleControlHandler(event));
            returned = true;
        });
        ASSERT_TRUE(quitRequested(10000ms)) << event;
        // A handler that does not wait returns right after its request.
        std::this_thread::sleep_for(100ms);
        EXPECT_FALSE(returned) << event;
        signals.reset();
        handler.join();
        EXPECT_TRUE(returned) << event;
    }
}

TEST_F(ConsoleControlTest, OtherEventsAreLeftToTheNextHandler) {
    QuitSignals signals(bus);
    EXPECT_FALSE(consoleControlHandler(42));
    EXPECT_EQ(bus.MasterChannel.size(), 0u);
}

}  // namespace
}  // namespace voxmere::master
