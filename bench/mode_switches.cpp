// Memory over many mode switches with the offline engine: the real interpreter over the default
// data directory switches the mouse and browser modes on and off, a thousand switches in all, and
// the PocketSphinx engine takes each new vocabulary and decodes an utterance of noise after each,
// as it decodes the command that made the switch. Reports the growth of the resident size after
// the first round of switches, when every grammar the switches lead to has been built once.
// Target: within 20 MB.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "interpreter/fake_device.h"
#include "interpreter/interpreter.h"
#include "messaging/bus.h"
#include "recognizer/engines/pocketsphinx/pocketsphinx_files.h"
#include "recognizer/engines/pocketsphinx/sphinx_engine.h"
#include "settings/settings.h"

namespace {

using namespace voxmere;
namespace fs = std::filesystem;

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A second of hiss with a hum in it: enough for the decoder to walk its grammar.
std::vector<std::int16_t> noise() {
    std::vector<std::int16_t> samples(16000);
    unsigned seed = 1;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        seed = seed * 1103515245 + 12345;
        const double hum = 2000 * std::sin(static_cast<double>(i) * 0.05);
        samples[i] = static_cast<std::int16_t>(hum + static_cast<int>((seed >> 16) % 1000) - 500);
    }
    return samples;
}

void modeSwitches(benchmark::State& state) {
    const fs::path data = fs::temp_directory_path() / fmt::format("voxmere-bench-modes-{}", getpid());
    fs::remove_all(data);
    fs::copy(VOXMERE_DATA_DIR, data, fs::copy_options::recursive);
    const fs::path home = fs::current_path();
    fs::current_path(data);
    Result<settings::SettingsData> loaded = settings::readMainSettings();
    if (!loaded || settings::ReadNumberSettings(*loaded) || settings::ReadModeFiles(*loaded)) {
        state.SkipWithError("the default data directory could not be loaded");
        return;
    }
    settings::SettingsData& settings = *loaded;
    auto files = recognizer::pocketsphinxFiles(settings.PocketsphinxRecognizerConfig);
    auto engine = files ? recognizer::SphinxEngine::load({.decoder = *files})
                        : Result<recognizer::SphinxEngine>(files.error());
    if (!engine) {
        state.SkipWithError(engine.error().message().c_str());
        return;
    }
    messaging::Bus bus(100000);
    testing::FakeDevice device;
    interpreter::Interpreter interpreter(device, settings, interpreter::loaderSettingsReader(settings), bus);
    interpreter.setCommandWait([](messaging::Clock::duration) { return true; });
    interpreter.initialize();
    const std::vector<std::int16_t> audio = noise();

    int switches = 0;
    int vocabularies = 0;
    auto switchModes = [&](int count) {
        static const char* const phrases[] = {"mode off mouse", "mode on browser", "mode on mouse",
                                              "mode off browser"};
        for (int i = 0; i < count; ++i, ++switches) {
            interpreter.handleText(phrases[switches % 4]);
            while (auto request = bus.RecognizerChannel.tryReceive()) {
                if (!request->ActiveVocabulary) continue;
                (void)engine->setVocabulary(*request->ActiveVocabulary);
                ++vocabularies;
            }
            while (bus.UiChannel.tryReceive()) {}
            device.take();
            (void)engine->recognize(audio);
        }
    };
    for (auto _ : state) {
        switchModes(20);
        const double before = residentMegabytes();
        switchModes(1000);
        state.counters["resident_MB"] = residentMegabytes();
        state.counters["growth_MB"] = residentMegabytes() - before;
    }
    state.counters["switches"] = switches;
    state.counters["vocabularies"] = vocabularies;
    fs::current_path(home);
    fs::remove_all(data);
}

}  // namespace

BENCHMARK(modeSwitches)->Iterations(1)->Unit(benchmark::kSecond);
