// Audio path costs: segmentation of one 100 ms buffer, result selection with five alternatives
// against 300 active biases, and the delay from the end of an utterance to the interpreter.

#include <benchmark/benchmark.h>
#include <re2/re2.h>

#include <vector>

#include "messaging/bus.h"
#include "microphone/segmenter.h"
#include "recognizer/factory.h"
#include "recognizer/recognizer.h"
#include "settings/settings.h"
#include "settings/settings_data.h"

namespace {

using namespace voxmere;

// Swallows everything: only the segmentation itself is measured.
class NullEnvironment final : public microphone::Environment {
public:
    // DoNotOptimize makes the compiler treat the request as used, so the work of building it stays
    // in the measured time.
    void sendToRecognizer(messaging::RecognizerRequest request) override {
        benchmark::DoNotOptimize(request);
    }
    std::size_t recognizerQueueLength() override { return 0; }
    void sendToUi(messaging::UiRequest) override {}
    void sendToInterpreter(messaging::InterpreterRequest) override {}
    void sendError(Error) override {}
    void updateAmplitude(int amplitude, bool) override { benchmark::DoNotOptimize(amplitude); }
    std::int64_t dynamicThreshold() override { return 0; }
    std::int64_t dynamicGap() override { return 0; }
};

// Discards what is waiting and stops at the first tryReceive that returns nothing, so it does not
// wait for more to arrive.
template <class T>
void drain(messaging::Channel<T>& channel) {
    while (channel.tryReceive()) {
    }
}

// Fills one buffer with samples that alternate in sign at a constant size: 900 gives 900, -900,
// 900 and so on. The level is therefore the same throughout the buffer.
std::vector<std::int16_t> buffer(int value) {
    std::vector<std::int16_t> samples(microphone::bufferLength);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(i % 2 ? -value : value);
    }
    return samples;
}

// One iteration processes one buffer. The segmenter lives across iterations, so the time covers a
// continuous stream and not a fresh start for each buffer.
void segmentation(benchmark::State& state, settings::AudioDataFormatType format) {
    NullEnvironment environment;
    microphone::Segmenter segmenter(environment, format);
    segmenter.setThreshold(500);
    segmenter.setGap(500);
    // Speech and pauses alternate, so every path of the step is taken.
    std::vector<std::vector<std::int16_t>> script;
    // Buffers 0 to 11 hold samples of size 900, above the threshold of 500, and buffers 12 to 19
    // hold samples of size 40, below it: twelve loud buffers, then eight quiet ones.
    for (int i = 0; i < 20; ++i) script.push_back(buffer(i % 20 < 12 ? 900 : 40));
    std::size_t next = 0;
    for (auto _ : state) {
        segmenter.process(script[next]);
        // After buffer 19 the script starts again at 0, so the closing pause runs into the next
        // stretch of speech however many iterations the library chooses.
        next = (next + 1) % script.size();
    }
}
BENCHMARK_CAPTURE(segmentation, int16, settings::AudioDataFormatInt16);
BENCHMARK_CAPTURE(segmentation, float32, settings::AudioDataFormatFloat32);

void selectResponse300Biases(benchmark::State& state) {
    RE2::Options options;
    options.set_case_sensitive(false);
    messaging::BiasList biases;
    for (int i = 0; i < 300; ++i) {
        auto bias = std::make_shared<settings::RecognitionBias>();
        // For i = 17 this is (?i)\bcommand17\b. The word boundaries keep command1 from matching
        // inside command17.
        bias->Expression = "(?i)\\bcommand" + std::to_string(i) + "\\b";
        bias->Factor = 1.2;
        // Compiled here, before the timed loop, so the benchmark pays for matching the expressions
        // and not for compiling them.
        bias->Reg = std::make_shared<const RE2>(bias->Expression, options);
        biases.push_back(bias);
    }
    recognizer::Selection selection;
    selection.setBiases(biases);
    messaging::Bus bus;
    // Of the 1500 pairs of alternative and expression, a single one matches: command17 in the
    // second alternative. The load is therefore almost entirely failed matches.
    const std::vector<recognizer::response> alternatives{{0.9, "scroll down three"},
                                                         {0.8, "command17 down three"},
                                                         {0.7, "scroll town three"},
                                                         {0.6, "scroll down tree"},
                                                         {0.5, "stroll down three"}};
    for (auto _ : state) {
        // Each iteration selects from its own copy, so nothing done to the responses carries over
        // to the next one. The copy is part of the measured time.
        auto responses = alternatives;
        selection.select(bus, responses, 0);
        // Keep the channels from filling: the interpreter and UI are not part of the cost.
        drain(bus.UiChannel);
        drain(bus.InterpreterChannel);
    }
}
BENCHMARK(selectResponse300Biases);

}  // namespace

namespace {

// From the end-of-utterance marker to the interpreter's request, through a real engine with its
// generated test model (recorded for comparison; the models are tiny, so this is the plumbing's
// share of the delay, not a real model's).
// Unused in a build without either engine.
[[maybe_unused]] void endOfUtteranceToInterpreter(benchmark::State& state, const std::string& engine, const std::string& model,
                                 messaging::RecognizerRequestType type) {
    settings::SettingsData settings;
    settings.Recognizer = engine;
    // The engine name decides which configuration gets the model path: "vosk" sets the Vosk one,
    // and any other name sets the whisper.cpp one.
    if (engine == "vosk") {
        settings.VoskRecognizerConfig.Model = model;
    } else {
        settings.WhisperCppRecognizerConfig.Model = model;
    }
    messaging::Bus bus;
    messaging::WaitGroup waitGroup;
    recognizer::NewRecognizer(settings)->Start(bus, waitGroup);
    // Loading text, ready text, microphone on (UI and microphone).
    for (int i = 0; i < 3; ++i) bus.UiChannel.receiveFor(std::chrono::seconds(60));
    bus.MicrophoneChannel.receiveFor(std::chrono::seconds(60));

    std::vector<messaging::RecognizerRequest> utterance;
    // The utterance is built once and reused: five silent buffers, five loud ones (i from 5 to 9)
    // and five silent ones.
    for (int i = 0; i < 15; ++i) {
        const bool loud = i >= 5 && i < 10;
        messaging::RecognizerRequest request{.Type = type};
        for (int s = 0; s < microphone::bufferLength; ++s) {
            // The loud part is a square wave with a period of 36 samples, 18 at 9000 and then 18
            // at -9000. It restarts in each buffer because s does.
            const auto sample = static_cast<std::int16_t>(loud ? (s % 36 < 18 ? 9000 : -9000) : 0);
            if (type == messaging::RecognizerRequestType_Buffer) {
                // The byte format takes each 16-bit sample low byte first: 9000 is 0x2328 and goes
                // in as 0x28, 0x23, while -9000 goes in as 0xd8, 0xdc.
                request.Buffer.push_back(static_cast<std::uint8_t>(sample & 0xff));
                request.Buffer.push_back(static_cast<std::uint8_t>((sample >> 8) & 0xff));
            } else {
                // Dividing by 32768 maps the 16-bit range to -1 up to just below 1, so 9000
                // becomes about 0.275.
                request.BufferFloat32.push_back(static_cast<float>(sample) / 32768.0f);
            }
        }
        utterance.push_back(std::move(request));
    }
    for (auto _ : state) {
        for (const auto& request : utterance) bus.RecognizerChannel.send(request);
        // The clock starts when the audio has been queued, which need not mean it has been
        // processed. Work on buffers still waiting at this point counts towards the delay.
        const auto start = messaging::Clock::now();
        // A request with a type but no samples is the end-of-utterance marker.
        bus.RecognizerChannel.send(messaging::RecognizerRequest{.Type = type});
        auto heard = bus.InterpreterChannel.receiveFor(std::chrono::seconds(60));
        const auto end = messaging::Clock::now();
        if (!heard) state.SkipWithError("no utterance reached the interpreter");
        drain(bus.UiChannel);
        // Reports just the interval from the marker to the interpreter's request. Queuing the
        // audio and draining the UI channel stay out of it, which works because the registrations
        // below ask for manual time.
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    // The bus and the wait group are locals that the recognizer was started with, so it is told to
    // quit and waited for before they go out of scope.
    bus.RecognizerQuitChannel.send(true);
    waitGroup.wait();
}

}  // namespace

#ifdef VOXMERE_BENCH_VOSK_MODEL
// Registered when the build defines a Vosk model path. This engine is fed the byte buffers, the
// whisper.cpp one below the float buffers.
BENCHMARK_CAPTURE(endOfUtteranceToInterpreter, vosk, std::string("vosk"), std::string(VOXMERE_BENCH_VOSK_MODEL),
                  messaging::RecognizerRequestType_Buffer)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
#endif
#ifdef VOXMERE_BENCH_WHISPER_MODEL
// The iteration count is fixed at five here instead of being left to the library to choose.
BENCHMARK_CAPTURE(endOfUtteranceToInterpreter, whispercpp, std::string("whispercpp"),
                  std::string(VOXMERE_BENCH_WHISPER_MODEL), messaging::RecognizerRequestType_BufferFloat32)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
#endif
