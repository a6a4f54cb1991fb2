#include "mimic/mimic.h"

#include <thread>

#include "log/log.h"
#include "messaging/channels.h"
#include "recognizer/utterance_count.h"

namespace voxmere::mimic {

using namespace messaging;

Channel<bool> MimicQuitChannel{0};

bool validUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t rune = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            rune = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            rune = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            rune = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            rune = (rune << 6) | (next & 0x3F);
        }
        static constexpr char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (rune < minimum[length] || rune > 0x10FFFF || (rune >= 0xD800 && rune <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

MaybeError checkPhrase(std::string_view phrase) {
    if (phrase.size() > MaxPhraseBytes) {
        return makeError("phrase refused: longer than {} bytes", MaxPhraseBytes);
    }
    if (!validUtf8(phrase)) return Error("phrase refused: not valid UTF-8");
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
