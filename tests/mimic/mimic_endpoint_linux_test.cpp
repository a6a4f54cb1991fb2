#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "messaging/channels.h"
#include "mimic/mimic.h"

namespace voxmere::mimic {
namespace {

using namespace std::chrono_literals;

// Each test gets a runtime directory of its own.
class Endpoint : public ::testing::Test {
protected:
    void SetUp() override {
        runtime = std::filesystem::temp_directory_path() / ("voxmere-mimic-test-" + std::to_string(getpid()));
        std::filesystem::create_directories(runtime);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    void TearDown() override {
        std::filesystem::remove_all(runtime);
        messaging::UiChannel.reset();
        messaging::InterpreterChannel.reset();
    }
    std::filesystem::path runtime;
};

TEST_F(Endpoint, NothingListening) {
    const ClientResult result = sendPhrase("hello");
    ASSERT_TRUE(result.error);
    EXPECT_TRUE(result.notListening);
    EXPECT_NE(result.error->message().find("no Voxmere Voice program is listening"), std::string::npos);
}

TEST_F(Endpoint, RoundTripOnAPrivateSocket) {
    auto [server, error] = openServer();
    ASSERT_FALSE(error) << error->message();
    struct stat info {};
    ASSERT_EQ(stat((runtime / "voxmere").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(endpointName().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A second server must not take over a live endpoint.
    auto [second, secondError] = openServer();
    EXPECT_TRUE(secondError);

    std::string received;
    std::thread serving([&, &server = server] {
        // The second server's probe comes first and must not count as a phrase.
        for (int i = 0; i < 50 && received.empty(); ++i) {
            server->serveOne(100ms, [&](const std::string& phrase) {
                received = phrase;
                return std::string("ok");
            });
        }
    });
    const ClientResult result = sendPhrase("scroll down");
    serving.join();
    ASSERT_FALSE(result.error) << result.error->message();
    EXPECT_EQ(result.reply, "ok");
    EXPECT_EQ(received, "scroll down");
}

TEST_F(Endpoint, ServiceDeliversAndQuitsPromptly) {
    messaging::WaitGroup group;
    Start(group);
    ClientResult result;
    for (int i = 0; i < 100; ++i) {
        result = sendPhrase("go");
        if (!result.notListening) break;
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_FALSE(result.error) << result.error->message();
    auto utterance = messaging::InterpreterChannel.receiveFor(2s);
    ASSERT_TRUE(utterance);
    EXPECT_EQ(utterance->Utterance, "go");
    Quit();
    group.wait();
    EXPECT_FALSE(std::filesystem::exists(endpointName()));
}

}  // namespace
}  // namespace voxmere::mimic
