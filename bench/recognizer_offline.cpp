// The offline PocketSphinx engine on real speech: a corpus of the default data directory's
// commands spoken by espeak-ng (two voices, two speeds) is decoded with the grammar of the
// initially active modes, and with the language model alone, fed 100 ms at a time as the program
// feeds it. Reports the time per utterance from the end-of-utterance marker to its interpreter
// request (the timed part), the time spent decoding its audio as it came (fed_ms), and the shares
// of utterances decoded right, wrong and rejected as unsure; and the shares right and wrong once
// the active modes' recognition biases have weighed the engine's alternatives, as the program
// selects among them.
// VOXMERE_BENCH_DEBUG=1 prints each decode.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "default_data.h"
#include "interpreter/vocabulary.h"
#include "log/log.h"
#include "messaging/bus.h"
#include "recognizer/factory.h"
#include "recognizer/engines/pocketsphinx/pocketsphinx_files.h"
#include "recognizer/recognizer.h"
#include "recognizer/engines/pocketsphinx/sphinx_engine.h"
#include "settings/settings.h"

namespace {

using namespace voxmere;
namespace fs = std::filesystem;

struct Utterance {
    std::string text;
    std::vector<std::int16_t> samples;
};

std::vector<std::int16_t> speak(const std::string& voice, int speed, const std::string& text) {
    const std::string command = fmt::format(
        "espeak-ng -v {} -s {} --stdout '{}' | sox -t wav - -t raw -r 16000 -c 1 -b 16 -e signed-integer -L - "
        "pad 0.3 0.3",
        voice, speed, text);
    std::vector<std::int16_t> samples;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return samples;
    std::int16_t buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, sizeof buffer[0], 4096, pipe.get())) > 0;) {
        samples.insert(samples.end(), buffer, buffer + n);
    }
    return samples;
}

// The phrases spoken: commands alone, with numbers and with key names.
const std::vector<std::string> phrases{
    "scroll down", "scroll up", "mouse up", "mouse left", "click", "double click", "right click",
    "go up", "go down three", "go left", "go right two", "tab key", "backspace", "delete",
    "press escape", "press enter", "press page down", "press control s", "press alt f four",
    "scroll down five", "hang on five hundred", "mode on spelling", "show help", "new line",
    "spacing off", "capitals on", "commands only", "dictation too", "microphone off", "scratch that",
    "spot twelve", "undo that", "copy that", "paste that", "select all", "go to sleep", "word left", "line end",
    "stop scrolling", "middle click",
};

// The default data directory, copied: loading the mode files writes the help pages.
struct Corpus {
    std::vector<Utterance> utterances;
    messaging::SpeechVocabulary vocabulary;
    // What the interpreter sends for these modes: each mode's biases and each command's.
    messaging::BiasList biases;
    recognizer::SphinxFiles files;
    bool ok = false;

    Corpus() {
        const std::optional<settings::SettingsData> read = bench::readDataDirectory(VOXMERE_DATA_DIR);
        if (!read) return;
        const settings::SettingsData& settings = *read;
        const bench::InitialCommands commands = bench::initialCommands(settings);
        for (const settings::ModePtr& mode : settings.Modes) {
            if (!bench::initiallyActive(*mode)) continue;
            for (const settings::RecognitionBias& bias : mode->Biases) biases.emplace_back(mode, &bias);
            for (const settings::Command& command : mode->Commands) biases.emplace_back(mode, &command.Bias);
        }
        vocabulary = interpreter::buildVocabulary(commands.active, commands.allModes, settings, false);
        auto defaults = recognizer::pocketsphinxFiles(settings.PocketsphinxRecognizerConfig);
        if (!defaults) return;
        files.decoder = *defaults;
        for (const std::string voice : {"en-us", "en-gb"}) {
            for (int speed : {150, 190}) {
                for (const std::string& phrase : phrases) utterances.push_back({phrase, speak(voice, speed, phrase)});
            }
        }
        ok = true;
    }
};

// The text the program hands to the interpreter after weighing the alternatives with the biases.
std::string selected(recognizer::Selection& selection, std::vector<recognizer::response> responses) {
    static messaging::Bus bus;
    selection.select(bus, responses, 0);
    (void)bus.UiChannel.tryReceive();
    const auto request = bus.InterpreterChannel.tryReceive();
    return request ? request->Utterance : std::string();
}

const Corpus& corpus() {
    static const Corpus instance;
    return instance;
}

void decode(benchmark::State& state, bool grammar) {
    const Corpus& data = corpus();
    if (!data.ok) {
        state.SkipWithError("the default data directory or the pocketsphinx model could not be loaded");
        return;
    }
    auto engine = recognizer::SphinxEngine::load(data.files);
    if (!engine) {
        state.SkipWithError(engine.error().message().c_str());
        return;
    }
    messaging::SpeechVocabulary vocabulary = data.vocabulary;
    if (!grammar) vocabulary.commands.clear();
    vocabulary.freeWords = !grammar;
    (void)engine->setVocabulary(vocabulary);
    log::setStandardOutput(false);
    recognizer::Selection selection;
    selection.setBiases(grammar ? data.biases : messaging::BiasList{});
    std::size_t right = 0, wrong = 0, rejected = 0, total = 0, next = 0, rightBiased = 0, wrongBiased = 0;
    double feedingSeconds = 0;
    for (auto _ : state) {
        const Utterance& utterance = data.utterances[next];
        next = (next + 1) % data.utterances.size();
        // The audio is decoded as it arrives, off the clock: the timed part is what is left
        // when the utterance ends.
        state.PauseTiming();
        const auto feedStart = std::chrono::steady_clock::now();
        const std::span samples(utterance.samples);
        for (std::size_t at = 0; at < samples.size(); at += recognizer::SphinxEngine::piece) {
            (void)engine->feed(samples.subspan(at, std::min(recognizer::SphinxEngine::piece, samples.size() - at)));
        }
        feedingSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - feedStart).count();
        state.ResumeTiming();
        auto recognition = engine->finish();
        ++total;
        if (std::getenv("VOXMERE_BENCH_DEBUG")) {
            fmt::print(stderr, "{:25} -> {:30} {:.4f} rejected={}\n", utterance.text,
                       recognition && !recognition->responses.empty() ? recognition->responses.front().text : "",
                       recognition && !recognition->responses.empty() ? recognition->responses.front().confidence : 0.0,
                       recognition ? recognition->rejected : "");
        }
        if (recognition && !recognition->responses.empty()) {
            const std::string chosen = selected(selection, recognition->responses);
            ++(chosen == utterance.text ? rightBiased : wrongBiased);
            if (std::getenv("VOXMERE_BENCH_DEBUG") && chosen != recognition->responses.front().text) {
                fmt::print(stderr, "{:25} -> {:30} after the biases\n", utterance.text, chosen);
            }
        }
        if (!recognition || recognition->responses.empty()) {
            ++rejected;
        } else if (recognition->responses.front().text == utterance.text) {
            ++right;
        } else {
            ++wrong;
        }
    }
    state.counters["fed_ms"] = 1000.0 * feedingSeconds / static_cast<double>(total);
    state.counters["right%"] = 100.0 * static_cast<double>(right) / static_cast<double>(total);
    state.counters["wrong%"] = 100.0 * static_cast<double>(wrong) / static_cast<double>(total);
    state.counters["rejected%"] = 100.0 * static_cast<double>(rejected) / static_cast<double>(total);
    state.counters["right_biased%"] = 100.0 * static_cast<double>(rightBiased) / static_cast<double>(total);
    state.counters["wrong_biased%"] = 100.0 * static_cast<double>(wrongBiased) / static_cast<double>(total);
}

void BM_PocketsphinxDecodeWithGrammar(benchmark::State& state) { decode(state, true); }
BENCHMARK(BM_PocketsphinxDecodeWithGrammar)->Unit(benchmark::kMillisecond)->Iterations(static_cast<benchmark::IterationCount>(phrases.size() * 4));

void BM_PocketsphinxDecodeWithLanguageModel(benchmark::State& state) { decode(state, false); }
// The language model is slow: one voice and speed is enough to see its time and accuracy.
BENCHMARK(BM_PocketsphinxDecodeWithLanguageModel)->Unit(benchmark::kMillisecond)->Iterations(static_cast<benchmark::IterationCount>(phrases.size()));

}  // namespace
