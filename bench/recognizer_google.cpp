// The Google Speech V1 back end against a fake service on 127.0.0.1 (TLS) that answers as soon as
// the client half-closes each stream.
// - EndOfUtteranceToInterpreter: from the end-of-utterance marker on RecognizerChannel to the
//   interpreter request. Covers the silence padding of a short utterance, the half-close, the
//   service's answer over TLS and the selection. Target: under 5 ms.
// - UtteranceOfBuffers/N: a whole utterance of N audio buffers (3200 bytes each) sent and answered;
//   the difference between the two sizes, per buffer, is the cost of sending one buffer.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "fake_speech_service.h"
#include "messaging/bus.h"
#include "recognizer/factory.h"
#include "settings/settings.h"

namespace {

using namespace voxmere;
using namespace std::chrono_literals;
using recognizer::testing::FakeSpeechService;
using recognizer::testing::V1Answer;

constexpr std::size_t bufferBytes = 3200;

// The back end started against a fresh fake service; stopped when it goes.
class RunningGoogleV1 {
public:
    RunningGoogleV1() : service_(recognizer::testing::testCredentials()) {
        service_.answerV1({V1Answer{.responses = {recognizer::testing::v1Response(
                                        {{{"scroll down", 0.91f}, {"scroll town", 0.4f}}})}}});
        settings::SettingsData settings;
        settings.Recognizer = "google_v1";
        settings.GoogleV1RecognizerConfig = {.Model = "latest_short", .Endpoint = service_.endpoint()};
        recognizer::NewRecognizer(settings)->Start(bus, waitGroup_);
    }
    ~RunningGoogleV1() {
        bus.RecognizerQuitChannel.send(true);
        waitGroup_.wait();
    }
    RunningGoogleV1(const RunningGoogleV1&) = delete;
    RunningGoogleV1& operator=(const RunningGoogleV1&) = delete;

    void sendAudio(int buffers) {
        for (int buffer = 0; buffer < buffers; ++buffer) {
            bus.RecognizerChannel.send(
                messaging::RecognizerRequest{.Type = messaging::RecognizerRequestType_Buffer, .Buffer = audio_});
        }
    }

    // Sends the end marker and waits for the answer's utterance.
    bool finishUtterance() {
        bus.RecognizerChannel.send(messaging::RecognizerRequest{.Type = messaging::RecognizerRequestType_Buffer});
        const auto utterance = bus.InterpreterChannel.receiveFor(10s);
        return utterance && utterance->Utterance == "scroll down";
    }

    // The readiness texts, the history texts and the microphone switch.
    void drain() {
        while (bus.UiChannel.tryReceive()) {
        }
        while (bus.MicrophoneChannel.tryReceive()) {
        }
    }

    messaging::Bus bus;

private:
    FakeSpeechService service_;
    messaging::WaitGroup waitGroup_;
    const std::vector<std::uint8_t> audio_ = std::vector<std::uint8_t>(bufferBytes, 7);
};

void EndOfUtteranceToInterpreter(benchmark::State& state) {
    RunningGoogleV1 running;
    for (auto _ : state) {
        state.PauseTiming();
        running.drain();
        // A short command: the stream opens with its first buffer, outside the timing.
        running.sendAudio(3);
        state.ResumeTiming();
        if (!running.finishUtterance()) {
            state.SkipWithError("no utterance reached the interpreter");
            break;
        }
    }
}
BENCHMARK(EndOfUtteranceToInterpreter)->Unit(benchmark::kMillisecond)->UseRealTime();

void UtteranceOfBuffers(benchmark::State& state) {
    RunningGoogleV1 running;
    const int buffers = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        running.drain();
        state.ResumeTiming();
        running.sendAudio(buffers);
        if (!running.finishUtterance()) {
            state.SkipWithError("no utterance reached the interpreter");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * buffers);
}
// Both at least three seconds long, so neither is padded with silence.
BENCHMARK(UtteranceOfBuffers)->Arg(30)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
