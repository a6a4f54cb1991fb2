#include "mimic/mimic.h"

#include <charconv>
#include <map>
#include <mutex>
#include <thread>

#include "log/log.h"
#include "messaging/bus.h"
#include "text/utf8.h"

namespace voxmere::mimic {

using namespace messaging;

namespace {

std::string tooLong() { return fmt::format("phrase refused: longer than {} bytes", MaxPhraseBytes); }

// The length needs at most this many digits; more is no length at all.
constexpr std::size_t MaxLengthDigits = 10;

// Whether valid UTF-8 holds a word: anything but white space and the marks the interpreter drops
// before it reads the words (full stop, question and exclamation mark, comma, double quote).
bool holdsAWord(std::string_view phrase) {
    constexpr std::u32string_view dropped = U".?,!\"";
    for (std::size_t pos = 0; pos < phrase.size();) {
        const utf8::Char c = utf8::decode(phrase, pos);
        pos += c.length;
        if (!utf8::isSpace(c.codePoint) && dropped.find(c.codePoint) == std::u32string_view::npos) return true;
    }
    return false;
}

}  // namespace

MaybeError checkPhrase(std::string_view phrase) {
    if (phrase.size() > MaxPhraseBytes) return Error(tooLong());
    if (!utf8::valid(phrase)) return Error("phrase refused: not valid UTF-8");
    // It would run nothing, and its history entry would show nothing either.
    if (!holdsAWord(phrase)) return Error("phrase refused: no words");
    return std::nullopt;
}

std::string encodeRequest(std::string_view phrase) { return fmt::format("{}\n{}", phrase.size(), phrase); }

std::string lateAnswer(Clock::duration clientDeadline) {
    return fmt::format("not delivered: the phrase did not arrive within {} s",
                       std::chrono::duration<double>(clientDeadline).count());
}

RequestReader::Status RequestReader::fail(std::string problem) {
    problem_ = std::move(problem);
    return status_ = Status::Bad;
}

RequestReader::Status RequestReader::add(std::string_view bytes) {
    if (status_ == Status::Bad) return status_;
    while (!haveLength_ && !bytes.empty()) {
        const char c = bytes.front();
        bytes.remove_prefix(1);
        if (c == '\n' && !header_.empty()) {
            std::from_chars(header_.data(), header_.data() + header_.size(), length_);
            if (length_ > MaxPhraseBytes) return fail(tooLong());
            if (length_ == 0) return fail("phrase refused: empty");
            haveLength_ = true;
        } else if (c >= '0' && c <= '9' && header_.size() < MaxLengthDigits) {
            header_ += c;
        } else {
            return fail("bad request: expected the phrase's length in bytes and a newline");
        }
    }
    if (!haveLength_) return status_;
    if (bytes.size() > length_ - phrase_.size()) return fail("bad request: more bytes than the length announced");
    phrase_.append(bytes);
    if (phrase_.size() == length_) status_ = Status::Complete;
    return status_;
}

std::string deliver(Bus& bus, const std::string& phrase) {
    if (MaybeError refused = checkPhrase(phrase)) {
        log::Info("Mimic: {}", *refused);
        return refused->message();
    }
    // Never wait here: a client is told "ok" only for a phrase the interpreter has taken, and
    // only such a phrase takes a number and opens a history entry.
    const std::optional<int> number = bus.utterances.nextIf([&](int next) {
        return bus.InterpreterChannel.trySend(
            InterpreterRequest{.Type = InterpreterRequestType_Utterance, .Utterance = phrase, .UtteranceNumber = next});
    });
    if (!number) {
        log::Info("Mimic: not delivered, the interpreter has too many phrases waiting: {}", log::quote(phrase));
        return "not delivered: the program is busy";
    }
    log::Info("Mimic: received {}", log::quote(phrase));
    // The interpreter may complete the entry before this opening arrives; the toolbar matches the
    // two by number.
    bus.UiChannel.send(UiRequest{.Type = UiRequestType_UtteranceInfo,
                                 .Text = fmt::format("\n{}. Mimic: {} -> ", *number, log::quote(phrase)),
                                 .UtteranceNumber = *number});
    return "ok";
}

namespace {

// What Quit must reach while a service waits for clients with no time limit: the quit signal
// itself waits for the service to take it, so the service learns of it here first.
struct Listening {
    Server* server = nullptr;
    bool quitRequested = false;
};
std::mutex listeningMutex;
std::map<const Bus*, Listening> listening;

void setServer(const Bus& bus, Server* server) {
    std::lock_guard lock(listeningMutex);
    listening[&bus].server = server;
}

bool quitRequested(const Bus& bus) {
    std::lock_guard lock(listeningMutex);
    return listening[&bus].quitRequested;
}

void forget(const Bus& bus) {
    std::lock_guard lock(listeningMutex);
    listening.erase(&bus);
}

// Clients and their deadlines end a wait, and so does Quit: the service needs no other wake-up.
constexpr auto idleWait = std::chrono::hours(1);

}  // namespace

void Start(Bus& bus, WaitGroup& waitGroup) {
    waitGroup.add(1);
    std::thread([&bus, &waitGroup] {
        auto opened = openServer();
        std::unique_ptr<Server> server;
        if (!opened) {
            // The program works without mimic; say why it is missing.
            log::Info("Mimic: could not open {}: {}", endpointName(), opened.error());
        } else {
            server = std::move(*opened);
            log::Info("Mimic: listening on {}", endpointName());
            setServer(bus, server.get());
            while (!quitRequested(bus)) {
                server->serveFor(idleWait, [&bus](const std::string& phrase) { return deliver(bus, phrase); });
            }
            setServer(bus, nullptr);
        }
        bus.MimicQuitChannel.receive();
        forget(bus);
        server.reset();
        log::Info("Mimic received quit signal");
        waitGroup.done();
    }).detach();
}

void Quit(Bus& bus) {
    {
        std::lock_guard lock(listeningMutex);
        Listening& service = listening[&bus];
        service.quitRequested = true;
        if (service.server) service.server->wake();
    }
    bus.MimicQuitChannel.send(true);
}

}  // namespace voxmere::mimic
