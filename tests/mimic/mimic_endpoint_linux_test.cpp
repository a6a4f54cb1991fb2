#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "messaging/bus.h"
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
    }
    std::filesystem::path runtime;
    messaging::Bus bus;
};

// A raw connection to the running service, for clients that misbehave.
class RawClient {
public:
    RawClient() {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = endpointName();
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        for (int attempt = 0; attempt < 200; ++attempt) {
            fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) return;
            close(fd_);
            fd_ = -1;
            std::this_thread::sleep_for(10ms);
        }
    }
    ~RawClient() { hangUp(); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    bool send(std::string_view bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // Everything the server writes until it closes, or what came within the limit.
    std::string reply(std::chrono::milliseconds limit = 5000ms) {
        std::string text;
        char buffer[256];
        pollfd entry{fd_, POLLIN, 0};
        while (poll(&entry, 1, static_cast<int>(limit.count())) > 0) {
            const ssize_t got = recv(fd_, buffer, sizeof(buffer), 0);
            if (got <= 0) break;
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    }
    void hangUp() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// A client that starts a phrase and then sends one more byte every 100 ms, never finishing it,
// until it is stopped or has trickled for eight seconds.
class Trickler {
public:
    Trickler() {
        thread_ = std::thread([this] {
            RawClient client;
            client.send("4000\n");
            started_ = true;
            int sent = 0;
            for (; sent < 80 && !stop_; ++sent) {
                if (!client.send("a")) return;  // the server let it go
                std::this_thread::sleep_for(100ms);
            }
            ranOut_ = sent == 80;
        });
        while (!started_) std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(300ms);  // well into its phrase
    }
    ~Trickler() {
        stop_ = true;
        thread_.join();
    }
    Trickler(const Trickler&) = delete;
    Trickler& operator=(const Trickler&) = delete;

    // Whether it stopped on its own, having trickled for the whole eight seconds.
    bool ranOut() const { return ranOut_; }

private:
    std::atomic<bool> started_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> ranOut_{false};
    std::thread thread_;
};

bool notListening(const Result<std::string>& reply) {
    return !reply && reply.error().message().starts_with(NotListeningMessage);
}

TEST_F(Endpoint, NothingListening) {
    const Result<std::string> reply = sendPhrase("hello");
    ASSERT_FALSE(reply);
    EXPECT_TRUE(notListening(reply));
    EXPECT_NE(reply.error().message().find("no Voxmere Voice program is listening"), std::string::npos);
}

TEST_F(Endpoint, RoundTripOnAPrivateSocket) {
    auto opened = openServer();
    ASSERT_TRUE(opened) << opened.error().message();
    auto& server = *opened;
    struct stat info {};
    ASSERT_EQ(stat((runtime / "voxmere").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(endpointName().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A second server must not take over a live endpoint.
    auto second = openServer();
    EXPECT_FALSE(second);

    std::string received;
    std::thread serving([&] {
        // The second server's probe comes first and must not count as a phrase.
        for (int i = 0; i < 50 && received.empty(); ++i) {
            server->serveFor(100ms, [&](const std::string& phrase) {
                received = phrase;
                return std::string("ok");
            });
        }
    });
    const Result<std::string> reply = sendPhrase("scroll down");
    serving.join();
    ASSERT_TRUE(reply) << reply.error().message();
    EXPECT_EQ(*reply, "ok");
    EXPECT_EQ(received, "scroll down");
}

// The service waits for clients without a time limit of its own: only a wake-up (or a client) ends
// the wait, whether it comes during the wait or before it, and each wake-up ends one wait.
TEST_F(Endpoint, WakeEndsAWaitWithoutLimit) {
    auto opened = openServer();
    ASSERT_TRUE(opened) << opened.error().message();
    auto& server = *opened;
    const auto nothing = [](const std::string&) { return std::string("ok"); };
    for (const bool wakeFirst : {true, false}) {
        std::promise<void> returned;
        if (wakeFirst) server->wake();
        std::thread serving([&] {
            server->serveFor(std::chrono::hours(1), nothing);
            returned.set_value();
        });
        if (!wakeFirst) server->wake();
        const bool ended = returned.get_future().wait_for(60s) == std::future_status::ready;
        // A wait that never ends cannot be joined; the process goes with the failure.
        if (!ended) {
            serving.detach();
            FAIL() << "serveFor ignored the wake-up, wakeFirst " << wakeFirst;
        }
        serving.join();
    }
}

// A client that gives up before its answer has its phrase dropped, even when all of it arrived.
TEST_F(Endpoint, PhraseOfAClientThatLeftIsNotRun) {
    auto opened = openServer();
    ASSERT_TRUE(opened) << opened.error().message();
    auto& server = *opened;
    {
        RawClient gaveUp;
        ASSERT_TRUE(gaveUp.connected());
        gaveUp.send(encodeRequest("scroll down"));
    }
    int handled = 0;
    for (int i = 0; i < 5; ++i) {
        server->serveFor(100ms, [&](const std::string&) {
            ++handled;
            return std::string("ok");
        });
    }
    EXPECT_EQ(handled, 0);
}

TEST_F(Endpoint, ServiceDeliversAndQuitsPromptly) {
    messaging::WaitGroup group;
    Start(bus, group);
    Result<std::string> reply = sendPhrase("go");
    for (int i = 1; i < 100 && notListening(reply); ++i) {
        std::this_thread::sleep_for(10ms);
        reply = sendPhrase("go");
    }
    ASSERT_TRUE(reply) << reply.error().message();
    auto utterance = bus.InterpreterChannel.receiveFor(2s);
    ASSERT_TRUE(utterance);
    EXPECT_EQ(utterance->Utterance, "go");
    Quit(bus);
    group.wait();
    EXPECT_FALSE(std::filesystem::exists(endpointName()));
}

TEST_F(Endpoint, TricklingClientBlocksNeitherOthersNorQuit) {
    messaging::WaitGroup group;
    Start(bus, group);
    Trickler trickler;
    const Result<std::string> reply = sendPhrase("scroll down");
    ASSERT_TRUE(reply) << reply.error().message();
    EXPECT_EQ(*reply, "ok");
    EXPECT_FALSE(trickler.ranOut()) << "the phrase was answered only after the trickling client gave up";
    auto utterance = bus.InterpreterChannel.receiveFor(2s);
    ASSERT_TRUE(utterance);
    EXPECT_EQ(utterance->Utterance, "scroll down");

    Trickler another;
    Quit(bus);
    group.wait();
    EXPECT_FALSE(another.ranOut()) << "quit waited for the trickling client";
    EXPECT_FALSE(bus.InterpreterChannel.tryReceive());
}

// A phrase runs only when it arrived whole from a client still waiting for the answer.
TEST_F(Endpoint, OnlyWholePhrasesAreRunOnceAndAnswered) {
    messaging::WaitGroup group;
    Start(bus, group);
    {
        RawClient halfThenGone;
        ASSERT_TRUE(halfThenGone.connected());
        halfThenGone.send("11\nscroll");
    }
    {
        RawClient pausing;
        ASSERT_TRUE(pausing.connected());
        pausing.send("11\nscroll");
        std::this_thread::sleep_for(1500ms);  // longer than any pause between keystrokes
        pausing.send(" down");
        EXPECT_EQ(pausing.reply(), "ok\n");
    }
    {
        RawClient tooMuch;
        tooMuch.send("3\nup and more");
        EXPECT_EQ(tooMuch.reply().rfind("bad request", 0), 0u);
        RawClient noLength;
        noLength.send("scroll up\n");
        EXPECT_EQ(noLength.reply().rfind("bad request", 0), 0u);
        RawClient tooLong;
        tooLong.send("4097\n");
        EXPECT_EQ(tooLong.reply(), "phrase refused: longer than 4096 bytes\n");
    }
    auto utterance = bus.InterpreterChannel.receiveFor(2s);
    ASSERT_TRUE(utterance);
    EXPECT_EQ(utterance->Utterance, "scroll down");
    Quit(bus);
    group.wait();
    EXPECT_FALSE(bus.InterpreterChannel.tryReceive()) << "a phrase ran that was never answered ok";
}

}  // namespace
}  // namespace voxmere::mimic
