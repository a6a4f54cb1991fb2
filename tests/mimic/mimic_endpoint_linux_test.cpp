#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "messaging/bus.h"
#include "mimic/client_linux.h"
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
    // Ends the writing only, as `nc -N` does once its input is sent; the answer can still come.
    void endWriting() { shutdown(fd_, SHUT_WR); }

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

// Serves until the time is up, collecting the phrases handed in.
std::vector<std::string> serve(Server& server, std::chrono::milliseconds time) {
    std::vector<std::string> phrases;
    const auto end = messaging::Clock::now() + time;
    while (messaging::Clock::now() < end) {
        server.serveFor(20ms, [&](const std::string& phrase) {
            phrases.push_back(phrase);
            return std::string("ok");
        });
    }
    return phrases;
}

// A client that ends its writing after a whole request still waits for the answer: the phrase
// runs. Phrases cut short are answered why they did not run, at once or at the deadline.
TEST_F(Endpoint, EveryClientStillListeningHearsWhatBecameOfItsPhrase) {
    auto opened = openServer(300ms);
    ASSERT_TRUE(opened) << opened.error().message();
    auto& server = *opened;
    struct Case {
        std::string sent;
        bool endWriting;
        std::string answer;
    };
    const std::vector<Case> cases{
        {encodeRequest("scroll down"), true, "ok\n"},
        {"11\nscroll", true, "not delivered: the request ended before its phrase was whole\n"},
        {"11\nscroll", false, "not delivered: the phrase did not arrive within 0.3 s\n"},
        {"", false, "not delivered: the phrase did not arrive within 0.3 s\n"},
    };
    for (const Case& c : cases) {
        RawClient client;
        ASSERT_TRUE(client.connected());
        if (!c.sent.empty()) client.send(c.sent);
        if (c.endWriting) client.endWriting();
        std::string answer;
        std::thread reading([&] { answer = client.reply(); });
        const std::vector<std::string> phrases = serve(*server, 600ms);
        reading.join();
        EXPECT_EQ(answer, c.answer) << c.sent;
        EXPECT_EQ(phrases, c.answer == "ok\n" ? std::vector<std::string>{"scroll down"} : std::vector<std::string>{})
            << c.sent;
    }
}

// A client turned away at once (too many clients) hears why, even when the program closed the
// connection before the client had written its request.
TEST_F(Endpoint, ATurnedAwayClientHearsWhy) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    const std::string turnedAway = "not delivered: too many clients at once\n";
    ASSERT_EQ(write(ends[0], turnedAway.data(), turnedAway.size()), static_cast<ssize_t>(turnedAway.size()));
    close(ends[0]);
    const Result<std::string> reply = converse(ends[1], "scroll down", messaging::Clock::now() + 2s);
    close(ends[1]);
    ASSERT_TRUE(reply) << reply.error().message();
    EXPECT_EQ(*reply, "not delivered: too many clients at once");

    // The whole way: every place taken by a client that says nothing yet.
    messaging::WaitGroup group;
    Start(bus, group);
    std::vector<std::unique_ptr<RawClient>> waiting;
    for (std::size_t i = 0; i < MaxClients; ++i) waiting.push_back(std::make_unique<RawClient>());
    std::this_thread::sleep_for(200ms);  // all of them accepted
    const Result<std::string> busy = sendPhrase("scroll down");
    ASSERT_TRUE(busy) << busy.error().message();
    EXPECT_EQ(*busy, "not delivered: too many clients at once");
    waiting.clear();
    Quit(bus);
    group.wait();
    EXPECT_FALSE(bus.InterpreterChannel.tryReceive());
}

// The phrase goes only to a program of this user. Another user may have made the directory (under
// /tmp, when XDG_RUNTIME_DIR is unset), opened it, or listen on a socket of ours.
TEST_F(Endpoint, ThePhraseGoesOnlyToAProgramOfThisUser) {
    auto opened = openServer();
    ASSERT_TRUE(opened) << opened.error().message();
    auto& server = *opened;
    const std::string directory = (runtime / "voxmere").string();
    const std::string socket = endpointName();
    struct Case {
        std::string what;
        bool needsRoot;
        std::function<void()> spoil;
        std::function<void()> mend;
        std::string refusal;
    };
    const std::vector<Case> cases{
        {"directory open to others", false, [&] { chmod(directory.c_str(), 0755); },
         [&] { chmod(directory.c_str(), 0700); }, "others may enter " + directory + " (mode 755)"},
        {"directory of another user", true, [&] { ASSERT_EQ(chown(directory.c_str(), 65534, 65534), 0); },
         [&] { ASSERT_EQ(chown(directory.c_str(), getuid(), getgid()), 0); }, directory + " belongs to another user"},
        {"socket of another user", true, [&] { ASSERT_EQ(lchown(socket.c_str(), 65534, 65534), 0); },
         [&] { ASSERT_EQ(lchown(socket.c_str(), getuid(), getgid()), 0); }, socket + " belongs to another user"},
    };
    for (const Case& c : cases) {
        if (c.needsRoot && geteuid() != 0) continue;
        c.spoil();
        std::vector<std::string> phrases;
        std::thread serving([&] { phrases = serve(*server, 500ms); });
        const Result<std::string> reply = sendPhrase("my password is hunter2");
        serving.join();
        c.mend();
        ASSERT_FALSE(reply) << c.what << ": sent, answered " << *reply;
        EXPECT_EQ(reply.error().message(), c.refusal + "; the phrase was not sent") << c.what;
        EXPECT_TRUE(phrases.empty()) << c.what;
    }
    // Mended, the phrase goes through.
    std::vector<std::string> phrases;
    std::thread serving([&] { phrases = serve(*server, 500ms); });
    const Result<std::string> reply = sendPhrase("scroll down");
    serving.join();
    ASSERT_TRUE(reply) << reply.error().message();
    EXPECT_EQ(phrases, std::vector<std::string>{"scroll down"});
}

// A listener that runs as another user, on a socket of ours in our directory (as a program that
// changed its user after binding would be): the peer's credentials give it away.
TEST_F(Endpoint, AListenerOfAnotherUserIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can listen as another user";
    std::filesystem::create_directories(runtime / "voxmere");
    chmod((runtime / "voxmere").c_str(), 0700);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t listener = fork();
    if (listener == 0) {
        // Only system calls here: the child of a threaded test must not start threads.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = endpointName();
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) _exit(1);
        if (setgid(65534) != 0 || setuid(65534) != 0 || listen(fd, 1) != 0) _exit(1);
        if (write(ready[1], "r", 1) != 1) _exit(1);
        const int client = accept(fd, nullptr, nullptr);
        char buffer[64];
        if (read(client, buffer, sizeof(buffer)) > 0 && write(client, "ok\n", 3) == 3) _exit(0);
        _exit(1);
    }
    ASSERT_GT(listener, 0);
    close(ready[1]);
    char byte = 0;
    const bool listening = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    const Result<std::string> reply = listening ? sendPhrase("my password is hunter2") : Result<std::string>("");
    kill(listener, SIGKILL);
    waitpid(listener, nullptr, 0);
    ASSERT_TRUE(listening);
    ASSERT_FALSE(reply) << "sent, answered " << *reply;
    EXPECT_EQ(reply.error().message(),
              "the program listening on " + endpointName() + " runs as another user; the phrase was not sent");
}

}  // namespace
}  // namespace voxmere::mimic
