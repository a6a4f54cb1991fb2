// How fast the interpreter matches utterances, reads numbers and rebuilds its command table.

#include <benchmark/benchmark.h>

#include "interpreter/interpreter.h"
#include "messaging/bus.h"
#include "support/interpreter_bus.h"

namespace voxmere {
namespace {

// Accepts every input action and does nothing, so the benchmarks time the interpreter and not a
// real keyboard, pointer or clipboard. Queries get fixed answers: a 1920 by 1080 screen and an
// empty clipboard.
class NullDevice final : public input::Device {
public:
    void keyToggle(std::string_view, bool) override {}
    void keyTap(std::string_view, bool) override {}
    void typeText(std::string_view) override {}
    input::Point screenSize() override { return {1920, 1080}; }
    input::Point pointerPosition() override { return {}; }
    void moveTo(input::Point) override {}
    void moveBy(input::Point) override {}
    void click(input::Button, bool) override {}
    void leftButton(bool) override {}
    void wheel(int, std::int64_t) override {}
    Result<std::string> clipboardText() override { return std::string(); }
    MaybeError openInBrowser(const std::string&) override { return std::nullopt; }
};

settings::NumericData numbers() {
    settings::NumericData data;
    const char* units[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
    for (int i = 0; i < 10; ++i) {
        // Each unit can also be given as its digit, such as "7" for seven. Zero is the one unit
        // without the MayBeDigitTwoOfTwo flag.
        data.NumberWords.push_back({.Word = units[i], .Alternates = {std::to_string(i)}, .Value = double(i),
                                    .MayBeDigitTwoOfTwo = i > 0});
    }
    const char* tens[] = {"twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};
    for (int i = 0; i < 8; ++i) {
        // The value follows from the position: fifty is at index 3, so 20 + 10 * 3 = 50.
        data.NumberWords.push_back({.Word = tens[i], .Value = double(20 + 10 * i), .MayBeDigitOneOfTwo = true});
    }
    data.Magnitudes = {{"hundred", 100, false}, {"thousand", 1000, true}, {"point", 1, true}};
    data.SignWords = {{"minus", -1}};
    return data;
}

// modes × commands, each command with a two-word name and one alternate.
std::vector<settings::ModePtr> makeModes(int modes, int commands) {
    std::vector<settings::ModePtr> out;
    for (int m = 0; m < modes; ++m) {
        auto mode = std::make_shared<settings::Mode>();
        mode->Name = m == 0 ? "global" : "mode" + std::to_string(m);
        mode->InitiallyActive = true;
        for (int c = 0; c < commands; ++c) {
            settings::Command command;
            // Both indices go into the phrases, so no two commands share one: mode 2, command 5 is
            // "command2 word5" with the alternate "alt2x5".
            command.Name = "command" + std::to_string(m) + " word" + std::to_string(c);
            command.Alternates = {"alt" + std::to_string(m) + "x" + std::to_string(c)};
            command.Functions = {{.Name = "keyPress", .FixedArguments = {"a"}}};
            mode->Commands.push_back(std::move(command));
        }
        out.push_back(std::move(mode));
    }
    return out;
}

// Holds an interpreter ready for timing together with what it is built on. The interpreter is
// declared last, so it is destroyed first, before the device and the data it was given.
struct Setup : support::InterpreterBus {
    Setup(int modes, int commands) : InterpreterBus(1000) {
        data.ArgumentCompletion = "done";
        data.NumericInterpretation = numbers();
        data.Modes = makeModes(modes, commands);
        interpreter = std::make_unique<interpreter::Interpreter>(
            device, data, interpreter::SettingsReader{},
            bus);
        // What initialize sends is drained straight away, so the timed loops begin with empty
        // channels.
        interpreter->initialize();
        drain();
    }
    // Empties the UI and recognizer channels without waiting. The benchmarks call it in each
    // iteration that can produce messages, so they do not pile up, and its cost is part of the
    // time.
    void drain() {
        while (ui.tryReceive()) {
        }
        while (recognizer.tryReceive()) {
        }
    }
    NullDevice device;
    settings::SettingsData data;
    std::unique_ptr<interpreter::Interpreter> interpreter;
};

// Target: under 50 µs for 20 words against 1000 active phrases.
void BM_HandleText(benchmark::State& state) {
    Setup setup(10, 50);  // 500 names and 500 alternates
    // Twenty words with two command names and one alternate among dictated text. All three exist
    // in the ten modes of 50 commands, and "command9 word49" is the very last command.
    const std::string utterance =
        "Hello there command3 word7 this is some dictated text alt4x9 with a few more words command9 word49 "
        "at the end";
    for (auto _ : state) {
        setup.interpreter->handleText(utterance);
        setup.drain();
    }
}
BENCHMARK(BM_HandleText)->Unit(benchmark::kMicrosecond);

// Target: under 2 µs for six words.
void BM_WordsToFloat(benchmark::State& state) {
    // The tables are built once before the loop, so the time is that of the conversion alone.
    const interpreter::NumberTables tables = interpreter::processNumberSettings(numbers());
    // Spoken form of -2350, which brings in a sign, two magnitudes, units and a ten.
    const std::vector<std::string> words{"minus", "two", "thousand", "three", "hundred", "fifty"};
    for (auto _ : state) {
        benchmark::DoNotOptimize(interpreter::wordsToFloat(tables, "done", words));
    }
}
BENCHMARK(BM_WordsToFloat);

// Target: under 1 ms for 30 active modes of 50 commands.
void BM_UpdateActiveCommands(benchmark::State& state) {
    // All 30 modes are initially active, which makes 1500 commands and 3000 phrases with the
    // alternates.
    Setup setup(30, 50);
    for (auto _ : state) {
        setup.interpreter->updateActiveCommands();
        setup.drain();
    }
}
BENCHMARK(BM_UpdateActiveCommands)->Unit(benchmark::kMicrosecond);

// Target: under 5 ms from a focus change to the updated command table, 30 modes of 50 commands:
// the global mode, 14 modes of one program and 15 of another, which all switch at each change.
void BM_FocusChange(benchmark::State& state) {
    Setup setup(1, 50);
    std::vector<settings::ModePtr> modes = makeModes(30, 50);
    // Starts at 1 so that the global mode stays active and bound to no application.
    for (std::size_t m = 1; m < modes.size(); ++m) {
        // Edits a copy of the mode and puts it in the old one's place.
        auto mode = std::make_shared<settings::Mode>(*modes[m]);
        mode->InitiallyActive = false;
        // Even m from 2 to 28 gives the 14 editor modes, odd m from 1 to 29 the 15 browser modes.
        mode->Application = {m % 2 == 0 ? "editor*" : "browser*"};
        modes[m] = mode;
    }
    setup.data.Modes = modes;
    // The interpreter was initialized with the global mode alone, so it has to process the
    // settings again after the modes are replaced and before focus changes are timed.
    setup.interpreter->processSettings(false);
    setup.drain();
    const messaging::FocusedWindow windows[] = {{.Program = "editor"}, {.Program = "browser"}};
    int next = 0;
    for (auto _ : state) {
        setup.interpreter->focusChanged(windows[next]);
        // Flips between 0 and 1, so each call reports a different program from the call before.
        // Repeating one window would not switch the modes.
        next = 1 - next;
        setup.drain();
    }
}
BENCHMARK(BM_FocusChange)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace voxmere
