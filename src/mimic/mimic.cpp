#include "mimic/mimic.h"

#include <thread>

#include "log/log.h"
#include "messaging/channels.h"
#include "recognizer/utterance_count.h"
#include "text/utf8.h"

namespace voxmere::mimic {

using namespace messaging;

Channel<bool> MimicQuitChannel{0};

MaybeError checkPhrase(std::string_view phrase) {
    if (phrase.size() > MaxPhraseBytes) {
        return makeError("phrase refused: longer than {} bytes", MaxPhraseBytes);
    }
    if (!utf8::valid(phrase)) return Error("phrase refused: not valid UTF-8");
    return std::nullopt;
}

std::string deliver(const std::string& phrase) {
    if (MaybeError refused = checkPhrase(phrase)) {
        log::Info("Mimic: {}", *refused);
        return refused->message();
    }
    const std::int64_t number = recognizer::nextUtteranceNumber();
    log::Info("Mimic: received {}", log::quote(phrase));
    UiChannel.send(UiRequest{.Type = UiRequestType_UtteranceInfo,
                             .Text = fmt::format("\n{}. Mimic: {} -> ", number, log::quote(phrase))});
    InterpreterChannel.send(InterpreterRequest{.Type = InterpreterRequestType_Utterance, .Utterance = phrase});
    return "ok";
}

void Start(WaitGroup& waitGroup) {
    waitGroup.add(1);
    std::thread([&waitGroup] {
        auto [server, error] = openServer();
        if (error) {
            // The program works without mimic; say why it is missing.
            log::Info("Mimic: could not open {}: {}", endpointName(), *error);
        } else {
            log::Info("Mimic: listening on {}", endpointName());
        }
        while (true) {
            if (MimicQuitChannel.tryReceive()) break;
            if (server) {
                server->serveOne(std::chrono::milliseconds(100), deliver);
            } else if (MimicQuitChannel.receiveFor(std::chrono::milliseconds(100))) {
                break;
            }
        }
        server.reset();
        log::Info("Mimic received quit signal");
        waitGroup.done();
    }).detach();
}

void Quit() { MimicQuitChannel.send(true); }

}  // namespace voxmere::mimic
