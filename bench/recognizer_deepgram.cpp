// The Deepgram back end's own overhead at the end of an utterance: from the end-of-utterance
// marker on RecognizerChannel to the interpreter request, with a fake service on 127.0.0.1 (TLS)
// that answers each Finalize at once. Covers sending Finalize, the service's answer over TLS, the
// parse, the merge and the selection. Target: under 5 ms.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "messaging/bus.h"
#include "recognizer/factory.h"
#include "recognizer/deepgram/fake_live_service.h"
#include "settings/settings.h"
#include "support/temporary_directory.h"

namespace {

using namespace voxmere;
using namespace std::chrono_literals;

void EndOfUtteranceToInterpreter(benchmark::State& state) {
    support::TemporaryDirectory directory;
    testing::FakeLiveService service(directory.path(), [](const testing::FakeLiveService::Frame& frame, int) {
        testing::FakeLiveService::Reply reply;
        if (!frame.binary && frame.data == R"({"type":"Finalize"})") {
            reply.messages.push_back(
                R"({"type":"Results","is_final":true,"from_finalize":true,"channel":{"alternatives":[)"
                R"({"transcript":"scroll down","confidence":0.91},{"transcript":"scroll town","confidence":0.4}]}})");
        }
        return reply;
    });
    testing::FakeLiveService::trust(service.certificateFile());
    settings::SettingsData settings;
    settings.Recognizer = "deepgram";
    settings.DeepgramRecognizerConfig = {.SecretKey = "bench", .Model = "nova-2", .Alternatives = 2,
                                         .Url = service.url()};
    messaging::Bus bus;
    messaging::WaitGroup waitGroup;
    recognizer::NewRecognizer(settings)->Start(bus, waitGroup);
    const std::vector<std::uint8_t> audio(3200, 7);
    for (auto _ : state) {
        state.PauseTiming();
        // Drained outside the timing: the history texts and the audio of the utterance.
        while (bus.UiChannel.tryReceive()) {
        }
        for (int buffer = 0; buffer < 3; ++buffer) {
            bus.RecognizerChannel.send(
                messaging::RecognizerRequest{.Type = messaging::RecognizerRequestType_Buffer, .Buffer = audio});
        }
        state.ResumeTiming();
        bus.RecognizerChannel.send(messaging::RecognizerRequest{.Type = messaging::RecognizerRequestType_Buffer});
        const auto utterance = bus.InterpreterChannel.receiveFor(10s);
        if (!utterance || utterance->Utterance != "scroll down") {
            state.SkipWithError("no utterance reached the interpreter");
            break;
        }
    }
    bus.RecognizerQuitChannel.send(true);
    waitGroup.wait();
}
BENCHMARK(EndOfUtteranceToInterpreter)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
