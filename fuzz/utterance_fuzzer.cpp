// Runs utterances through the interpreter over modes the input defines, on a fake desktop that
// records what it is asked to do; nothing reaches a display. The input is text:
//
//   command <name words> = <function> <utterance arguments> [<fixed argument>...] [; <function> ...]
//   alternate <words>                   another name for the command above
//   mode <name> [active] [exclusive]    the commands below belong to this mode
//   --
//   <one utterance per line>
//
// Commands before any mode line belong to the global mode. Without a "--" line every line is
// an utterance, handled with the shipped modes. Numbers and settings are the shipped ones.
//
// Waits cost nothing: the fake desktop records the commands' waits instead of sleeping, and the
// wait for the mouse guide to close, which nobody answers here, is cut to nothing.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fake_device.h"
#include "fuzz_text.h"
#include "interpreter/interpreter.h"
#include "messaging/channel.h"
#include "settings/biases.h"
#include "settings/help_pages.h"
#include "settings/yaml_decode.h"

namespace {

using namespace voxmere;
using namespace voxmere::fuzzing;

// More utterances add little beyond what the first few set up (held keys, active modes).
constexpr std::size_t maxUtterances = 8;

settings::SettingsData shippedSettings;

// Gives the mode what the loader gives every mode it keeps: a help page name and compiled
// biases. False when the loader would not keep it.
bool prepareMode(settings::Mode& mode) {
    if (!settings::canNameHelpPage(mode.Name)) return false;
    mode.FileName = settings::helpFileName(mode.Name);
    for (settings::RecognitionBias& bias : mode.Biases) {
        Result<std::shared_ptr<const re2::RE2>> compiled =
            settings::compileExpression(settings::modeBiasPattern(bias.Expression));
        if (!compiled) {
            mode.Biases.clear();
            break;
        }
        bias.Reg = std::move(*compiled);
    }
    for (settings::Command& command : mode.Commands) {
        const std::string pattern = settings::commandBiasPattern(command.Name);
        command.Bias = {.Expression = pattern, .Factor = settings::commandBiasFactor(command.BiasFactor)};
        Result<std::shared_ptr<const re2::RE2>> compiled = settings::compileExpression(pattern);
        if (!compiled) return false;
        command.Bias.Reg = std::move(*compiled);
    }
    return true;
}

std::vector<settings::ModePtr> shippedModes() {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(VOXMERE_DATA_DIRECTORY) + "/config/modes")) {
        if (entry.path().extension() == ".yaml") files.push_back(entry.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    std::vector<settings::ModePtr> modes;
    for (const std::string& file : files) {
        Result<settings::Mode> decoded = settings::decodeYaml<settings::Mode>(readDataFile("config/modes/" + file));
        if (!decoded) {
            std::fprintf(stderr, "utterance_fuzzer: shipped mode %s: %s\n", file.c_str(),
                         decoded.error().message().c_str());
            std::exit(2);
        }
        auto mode = std::make_shared<settings::Mode>(std::move(*decoded));
        if (!prepareMode(*mode)) {
            std::fprintf(stderr, "utterance_fuzzer: shipped mode %s cannot be loaded\n", file.c_str());
            std::exit(2);
        }
        modes.push_back(std::move(mode));
    }
    return modes;
}

// "<name words> = <function> <count> [<fixed>...] ; ..." after the word "command".
settings::Command parseCommand(const std::vector<std::string>& fields) {
    settings::Command command;
    std::size_t i = 1;
    for (; i < fields.size() && fields[i] != "="; ++i) {
        if (!command.Name.empty()) command.Name += ' ';
        command.Name += fields[i];
    }
    settings::Function* call = nullptr;
    bool expectCount = false;
    for (++i; i < fields.size(); ++i) {
        if (fields[i] == ";") {
            call = nullptr;
        } else if (!call) {
            command.Functions.push_back({.Name = fields[i]});
            call = &command.Functions.back();
            expectCount = true;
        } else if (expectCount) {
            call->UtteranceArguments = std::strtoll(fields[i].c_str(), nullptr, 10);
            expectCount = false;
        } else {
            call->FixedArguments.push_back(fields[i]);
        }
    }
    return command;
}

std::vector<settings::ModePtr> parseModes(const std::vector<std::string_view>& lines) {
    std::vector<std::shared_ptr<settings::Mode>> modes;
    auto current = [&]() -> settings::Mode& {
        if (modes.empty()) {
            modes.push_back(std::make_shared<settings::Mode>());
            modes.back()->Name = "global";
        }
        return *modes.back();
    };
    for (std::string_view line : lines) {
        const std::vector<std::string> fields = splitFields(line);
        if (fields.empty()) continue;
        if (fields[0] == "mode" && fields.size() >= 2) {
            auto mode = std::make_shared<settings::Mode>();
            mode->Name = fields[1];
            for (std::size_t i = 2; i < fields.size(); ++i) {
                if (fields[i] == "active") mode->InitiallyActive = true;
                if (fields[i] == "exclusive") mode->Exclusive = true;
            }
            modes.push_back(std::move(mode));
        } else if (fields[0] == "command") {
            current().Commands.push_back(parseCommand(fields));
        } else if (fields[0] == "alternate" && fields.size() >= 2) {
            std::string alternate = fields[1];
            for (std::size_t i = 2; i < fields.size(); ++i) alternate += " " + fields[i];
            settings::Mode& mode = current();
            if (mode.Commands.empty()) {
                mode.Alternates.push_back(std::move(alternate));
            } else {
                mode.Commands.back().Alternates.push_back(std::move(alternate));
            }
        }
    }
    std::vector<settings::ModePtr> kept;
    for (auto& mode : modes) {
        if (prepareMode(*mode)) kept.push_back(std::move(mode));
    }
    return kept;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The screenshot of the mouse guide and the browser must never reach a real desktop.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    Result<settings::SettingsData> decodedSettings =
        settings::decodeYaml<settings::SettingsData>(readDataFile("config/settings.yaml"));
    if (!decodedSettings) {
        std::fprintf(stderr, "utterance_fuzzer: shipped settings.yaml: %s\n", decodedSettings.error().message().c_str());
        std::exit(2);
    }
    shippedSettings = std::move(*decodedSettings);
    Result<settings::NumericData> numbers = settings::decodeYaml<settings::NumericData>(readDataFile("config/numbers.yaml"));
    if (!numbers) {
        std::fprintf(stderr, "utterance_fuzzer: shipped numbers.yaml: %s\n", numbers.error().message().c_str());
        std::exit(2);
    }
    shippedSettings.NumericInterpretation = std::move(*numbers);
    shippedSettings.Modes = shippedModes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Sections sections = splitSections(std::string_view(reinterpret_cast<const char*>(data), size));
    settings::SettingsData settingsData = shippedSettings;
    if (!sections.definitions.empty()) settingsData.Modes = parseModes(sections.definitions);

    // Nothing here serves the other tasks: what the interpreter sends them is dropped.
    messaging::Bus bus{1};
    bus.UiChannel.dropSends([] {});
    bus.RecognizerChannel.dropSends([] {});
    bus.MicrophoneChannel.dropSends([] {});
    bus.MasterChannel.dropSends([] {});

    testing::FakeDevice device;
    const std::vector<settings::ModePtr> modes = settingsData.Modes;
    interpreter::Interpreter interpreter(
        device, settingsData,
        interpreter::SettingsReader{
            .readNumberSettings = [] { return MaybeError(); },
            .readModeFiles =
                [&]() -> MaybeError {
                    settingsData.Modes = modes;
                    return std::nullopt;
                },
            .getErrorMessages = [] { return std::string(); },
        },
        bus);
    interpreter.setGuideCloseWait(std::chrono::milliseconds(0));
    interpreter.setCommandWait([&device](messaging::Clock::duration length) {
        device.pause(std::chrono::duration_cast<std::chrono::milliseconds>(length).count());
        return true;
    });
    interpreter.initialize();

    std::size_t handled = 0;
    for (std::string_view line : sections.rest) {
        if (handled++ == maxUtterances) break;
        interpreter.handleText(std::string(line));
    }
    return 0;
}
