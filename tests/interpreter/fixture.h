#pragma once
// An interpreter over a fake desktop, settings built in code and channels of its own.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_device.h"
#include "interpreter/function_map.h"
#include "interpreter/interpreter.h"
#include "interpreter/modes.h"
#include "messaging/bus.h"
#include "support/interpreter_bus.h"
#include "messaging/channel.h"

namespace voxmere::testing {

inline settings::Function call(std::string name, std::vector<std::string> fixed = {}, std::int64_t utterance = 0) {
    return settings::Function{.Name = std::move(name), .FixedArguments = std::move(fixed), .UtteranceArguments = utterance};
}

inline settings::Command command(std::string name, std::vector<settings::Function> functions,
                                 std::vector<std::string> alternates = {}) {
    settings::Command result;
    result.Name = std::move(name);
    result.Functions = std::move(functions);
    result.Alternates = std::move(alternates);
    result.Bias.Expression = result.Name;
    return result;
}

inline settings::ModePtr mode(std::string name, std::vector<settings::Command> commands, bool initiallyActive = false,
                              bool exclusive = false, std::vector<std::string> alternates = {}) {
    auto result = std::make_shared<settings::Mode>();
    result->Name = std::move(name);
    result->Commands = std::move(commands);
    result->InitiallyActive = initiallyActive;
    result->Exclusive = exclusive;
    result->Alternates = std::move(alternates);
    return result;
}

// The mode, belonging to the programs of these patterns.
inline settings::ModePtr withApplication(const settings::ModePtr& base, std::vector<std::string> patterns) {
    auto result = std::make_shared<settings::Mode>(*base);
    result->Application = std::move(patterns);
    return result;
}

// The number words of the worked examples: zero to ninety, hundred, thousand, point, minus.
inline settings::NumericData exampleNumbers() {
    settings::NumericData numbers;
    const char* units[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
    for (int i = 0; i < 10; ++i) {
        numbers.NumberWords.push_back({.Word = units[i], .Alternates = {std::to_string(i)}, .Value = double(i),
                                       .MayBeDigitTwoOfTwo = i > 0});
    }
    const char* teens[] = {"ten", "eleven", "twelve", "thirteen", "fourteen",
                           "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
    for (int i = 0; i < 10; ++i) numbers.NumberWords.push_back({.Word = teens[i], .Value = double(10 + i)});
    const char* tens[] = {"twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};
    for (int i = 0; i < 8; ++i) {
        numbers.NumberWords.push_back({.Word = tens[i], .Value = double(20 + 10 * i), .MayBeDigitOneOfTwo = true});
    }
    numbers.Magnitudes = {{"hundred", 100, false}, {"thousand", 1000, true}, {"point", 1, true}};
    numbers.SignWords = {{"minus", -1}};
    return numbers;
}

// A white screen with two dark squares side by side a few pixels apart: at the normal scaling the
// screen analysis keeps them apart, at one and a half or more it merges them.
inline screenshot::Image twoSquares() {
    constexpr int apart = 6;
    screenshot::Image picture;
    picture.resize(60, 40);
    std::fill(picture.pixels.begin(), picture.pixels.end(), std::uint8_t{255});
    for (int y = 10; y < 20; ++y) {
        for (int x = 10; x < 30 + apart; ++x) {
            if (x >= 20 && x < 20 + apart) continue;
            std::uint8_t* p = picture.at(x, y);
            p[0] = p[1] = p[2] = 0;
        }
    }
    return picture;
}

class InterpreterFixture : public ::testing::Test, public support::InterpreterBus {
protected:
    InterpreterFixture() : InterpreterBus(100000) {
        data.ArgumentCompletion = "done";
        data.CaseChangeUpper = "upper";
        data.CaseChangeLower = "lower";
        data.NumericInterpretation = exampleNumbers();
    }

    // How a reload reads the files: the test's modes and errors.
    interpreter::SettingsReader settingsReader() {
        return interpreter::SettingsReader{
            .readNumberSettings = [this] { return readNumbersError; },
            .readModeFiles =
                [this]() -> MaybeError {
                    if (readModesError) return readModesError;
                    data.Modes = reloadModes;
                    return std::nullopt;
                },
            .getErrorMessages = [this] { return std::exchange(warnings, std::string()); },
        };
    }

    // Waits are recorded on the fake desktop instead of waited. With quitAtPause the quit signal
    // arrives during that wait (counting from 1).
    interpreter::CommandWait recordedWait() {
        return [this](messaging::Clock::duration length) {
            device.pause(std::chrono::duration_cast<std::chrono::milliseconds>(length).count());
            return ++pausesTaken != quitAtPause;
        };
    }

    // Builds the interpreter over the modes now in data and loads them.
    interpreter::Interpreter& start() {
        interpreter = std::make_unique<interpreter::Interpreter>(device, data, settingsReader(), bus);
        interpreter->initialize();
        if (!realPauses) interpreter->setCommandWait(recordedWait());
        drain();
        return *interpreter;
    }

    // The built-in functions' context alone, as the interpreter sets it up, with the modes now in
    // data loaded: for running one function at a time.
    interpreter::Context& startContext() {
        context = std::make_unique<interpreter::Context>(device, data, settingsReader(), bus);
        context->screenSizeX = device.size.x;
        context->screenSizeY = device.size.y;
        context->states.pAutoUtteranceSpacing = data.AutoUtteranceSpacing;
        interpreter::processSettings(*context, false);
        if (!realPauses) context->commandWait = recordedWait();
        drain();
        return *context;
    }

    // Runs one function of the table on the given remaining words; returns its error text ("" for
    // none).
    std::string run(const settings::Function& f, const std::string& words = "") {
        context->utterance.pWords = interpreter::WordList(interpreter::splitWords(words));
        context->utterance.utteranceInfoArguments.clear();
        auto found = interpreter::functionMap().find(f.Name);
        EXPECT_NE(found, interpreter::functionMap().end()) << f.Name;
        if (found == interpreter::functionMap().end()) return "no such function";
        MaybeError error = found->second(*context, f);
        return error ? error->message() : "";
    }

    // Says the transcript, which opens the screen guide; the number of labels the guide shows.
    std::size_t screenLabelsShown(const std::string& transcript) {
        interpreter->handleText(transcript);
        for (const messaging::UiRequest& request : drainUi()) {
            if (request.Type == messaging::UiRequestType_OpenGuideScreen) return request.ScreenLabels.size();
        }
        ADD_FAILURE() << "no screen guide opened";
        return 0;
    }

    std::vector<messaging::UiRequest> drainUi() {
        std::vector<messaging::UiRequest> out;
        while (auto request = ui.tryReceive()) out.push_back(std::move(*request));
        return out;
    }

    void drain() {
        drainUi();
        while (recognizer.tryReceive()) {
        }
        device.take();
    }

    // The text of the last UtteranceComplete sent.
    std::string history() {
        std::string text;
        for (const auto& request : drainUi()) {
            if (request.Type == messaging::UiRequestType_UtteranceComplete) text = request.Text;
        }
        return text;
    }

    // The states of the last ActiveModeUpdate sent.
    std::vector<std::string> lastStates() {
        std::vector<std::string> states;
        for (const auto& request : drainUi()) {
            if (request.Type == messaging::UiRequestType_ActiveModeUpdate) states = request.ActiveStates;
        }
        return states;
    }

    settings::SettingsData data;
    FakeDevice device;
    MaybeError readNumbersError;
    MaybeError readModesError;
    std::vector<settings::ModePtr> reloadModes;
    std::string warnings;
    std::unique_ptr<interpreter::Interpreter> interpreter;
    std::unique_ptr<interpreter::Context> context;
    bool realPauses = false;
    int pausesTaken = 0;
    int quitAtPause = 0;
};

}  // namespace voxmere::testing
