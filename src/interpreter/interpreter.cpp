#include "interpreter/interpreter.h"

#include <algorithm>
#include <exception>
#include <string_view>

#include "log/log.h"
#include "messaging/bus.h"
#include "settings/settings.h"
#include "text/utf8.h"

namespace voxmere::interpreter {

using namespace messaging;

SettingsReader loaderSettingsReader(settings::SettingsData& settings) {
    return SettingsReader{
        .readNumberSettings = [&settings] { return settings::ReadNumberSettings(settings); },
        .readModeFiles = [&settings] { return settings::ReadModeFiles(settings); },
        .getErrorMessages = [] { return settings::GetErrorMessages(); },
    };
}

Interpreter::Interpreter(input::Device& device_, settings::SettingsData& settings, SettingsReader reader_,
                         Bus& bus_)
    : device(device_),
      settingsData(settings),
      reader(std::move(reader_)),
      bus(bus_),
      commandWait([this](Clock::duration length) { return waitUnlessQuit(length); }) {}

Interpreter::~Interpreter() { scrollTicker.stop(); }

void Interpreter::initialize() {
    const input::Point size = device.screenSize();
    screenSizeX = size.x;
    screenSizeY = size.y;
    log::Verbose("Screen size: {}x{}", screenSizeX, screenSizeY);
    // The one state the main settings choose; a reload leaves the states as they are.
    pAutoUtteranceSpacing = settingsData.AutoUtteranceSpacing;
    processSettings(false);
}

void Interpreter::run() {
    Select select;
    select.on(scrollTicker.channel(), [&](Clock::time_point) { handleTick(); })
        .on(bus.InterpreterChannel, [&](InterpreterRequest request) { handleRequest(request); })
        .on(bus.InterpreterQuitChannel, [&](bool) { receiveQuit(); });
    while (!quitReceived) select.wait();
}

void Interpreter::receiveQuit() {
    log::Info("Interpreter received quit signal");
    quitReceived = true;
}

bool Interpreter::waitUnlessQuit(Clock::duration length) {
    if (quitReceived) return false;
    Select select;
    select.on(bus.InterpreterQuitChannel, [&](bool) { receiveQuit(); });
    select.waitFor(length);
    return !quitReceived;
}

namespace {
// Runs the work; an exception from it ends only that work and is handed, as text, to recover.
template <class Work, class Recover>
void guarded(Work&& work, Recover&& recover) {
    try {
        work();
    } catch (const std::exception& failure) {
        recover(std::string(failure.what()));
    } catch (...) {
        recover(std::string("unknown exception"));
    }
}
}  // namespace

void Interpreter::handleTick() {
    if (!autoScrolling) return;
    settings::Function call{.Name = "mouseScroll", .FixedArguments = scrollArguments, .UtteranceArguments = 0};
    guarded([&] { (void)fnMouseScroll(call); }, [&](const std::string& what) { releaseHoldsAfterException(what); });
}

void Interpreter::handleRequest(const InterpreterRequest& request) {
    if (request.Type == InterpreterRequestType_Utterance) {
        handleText(request.Utterance, request.UtteranceNumber);
        return;
    }
    guarded(
        [&] {
            switch (request.Type) {
                case InterpreterRequestType_MicrophoneClickOff:
                    microphoneClickOff();
                    break;
                case InterpreterRequestType_OpenHelp:
                    // No utterance carries this request, so a failure gets a history line of its own.
                    if (MaybeError error = fnOpenHelp(settings::Function{})) {
                        bus.UiChannel.send(
                            UiRequest{.Type = UiRequestType_UtteranceComplete,
                                      .Text = fmt::format("\nERROR: Could not open the help page: {}", *error)});
                    }
                    break;
                case InterpreterRequestType_SettingsFilesChanged:
                    settingsFilesChanged(request.ChangedFiles);
                    break;
                case InterpreterRequestType_FocusChange:
                    focusChanged(request.Focus);
                    break;
                case InterpreterRequestType_ScalingUpdate:
                    pScaling = request.Scaling;
                    pScreenshotAnalyzer.Scaling = request.Scaling;
                    break;
                default:
                    break;
            }
        },
        [&](const std::string& what) { releaseHoldsAfterException(what); });
}

void Interpreter::releaseHoldsAfterException(const std::string& what) {
    log::Info("Interpreter: releasing all holds after an unexpected failure: {}", what);
    guarded([&] { releaseAllHolds(); },
            [](const std::string& failure) { log::Info("Interpreter: could not release the holds: {}", failure); });
}

void Interpreter::recoverFromException(const std::string& what) {
    const std::string message = runningFunction.empty() ? what : fmt::format("{} function {}", runningFunction, what);
    runningFunction.clear();
    releaseHoldsAfterException(message);
    badInput(message);
}

bool Interpreter::quitArrived() {
    if (!quitReceived && bus.InterpreterQuitChannel.tryReceive()) receiveQuit();
    return quitReceived;
}

void Interpreter::typeText(const std::string& text) {
    // A few characters at a time, looking for the quit signal before each piece: typing a long
    // dictation or pasted text takes seconds, and quitting must not wait for its end.
    constexpr std::size_t charactersPerPiece = 16;
    std::size_t start = 0;
    while (start < text.size() && !quitArrived()) {
        std::size_t end = start;
        for (std::size_t count = 0; count < charactersPerPiece && end < text.size(); ++count) {
            // Bytes that are not UTF-8 go one at a time; the device skips them.
            end += std::max<std::size_t>(utf8::decode(text, end).length, 1);
        }
        device.typeText(std::string_view(text).substr(start, end - start));
        start = end;
    }
}

void Interpreter::tapKey(const std::string& name, bool withShift) {
    if (!quitArrived()) device.keyTap(name, withShift);
}

void Interpreter::badInput(const std::string& message) {
    bus.UiChannel.send(UiRequest{.Type = UiRequestType_UtteranceComplete,
                                 .Text = "Interpreter BAD INPUT: " + message,
                                 .UtteranceNumber = pUtteranceNumber});
    utteranceInfo.clear();
    utteranceInfoArguments.clear();
}

void Interpreter::handleText(const std::string& transcript, std::int64_t utteranceNumber) {
    pUtteranceNumber = utteranceNumber;
    runningFunction.clear();
    guarded([&] { interpretWords(transcript); }, [&](const std::string& what) { recoverFromException(what); });
}

void Interpreter::interpretWords(const std::string& transcript) {
    pWords = WordList(splitWords(formatTranscript(transcript)));
    log::Info("Interpreter processing words: {}", log::list(pWords.remaining()));
    bool firstIteration = true;
    bool wantSpace = false;
    utteranceInfo.clear();
    utteranceInfoArguments.clear();

    const auto& table = functionMap();
    while (pWords.size() > 0) {
        std::shared_ptr<const settings::Command> command;
        const std::size_t longest = static_cast<std::size_t>(minInteger(4, static_cast<std::int64_t>(pWords.size())));
        for (std::size_t n = longest; n >= 1; --n) {
            auto found = activeCommands.find(pWords.peak(n));
            if (found != activeCommands.end()) {
                command = found->second;
                pWords.drop(n);
                break;
            }
        }
        bool fromDefault = false;
        if (!command) {
            bool exclusive = false;
            for (const auto& [name, mode] : activeModes) exclusive = exclusive || mode->Exclusive;
            if (exclusive) {
                if (auto found = activeCommands.find("_default"); found != activeCommands.end()) {
                    command = found->second;
                    fromDefault = true;
                }
            }
        }

        if (command && command->PseudoCommand && pCommandsOnly) {
            if (fromDefault) {
                // The default command takes no word of its own: consume the word it stood for, or
                // the same word would come back for ever.
                utteranceInfo += fmt::format("[ignore]({}) ", pWords.pop(pLowerCase));
            } else {
                utteranceInfo += fmt::format("[ignore]({}) ", command->Name);
            }
            continue;
        }

        if (command) {
            log::Info("Calling command: {}", command->Name);
            if (!firstIteration && wantSpace && command->SpaceLeft && pAutoSpacing) {
                typeText(" ");
                utteranceInfo += " ";
            }
            utteranceInfo += fmt::format("[{}]", command->Name);
            const std::size_t wordsBefore = pWords.size();
            for (const settings::Function& call : command->Functions) {
                auto found = table.find(call.Name);
                if (found == table.end()) {
                    badInput(fmt::format("Unknown function name in settings file: {}", call.Name));
                    return;
                }
                runningFunction = call.Name;
                MaybeError error = (this->*(found->second))(call);
                runningFunction.clear();
                // The program is ending: nothing more of the utterance runs.
                if (quitReceived) return;
                if (error) {
                    badInput(fmt::format("{} function {}", call.Name, *error));
                    return;
                }
            }
            if (!utteranceInfoArguments.empty()) {
                std::string arguments;
                for (std::size_t i = 0; i < utteranceInfoArguments.size(); ++i) {
                    if (i > 0) arguments += ",";
                    arguments += utteranceInfoArguments[i];
                }
                utteranceInfo += fmt::format("({}) ", arguments);
                utteranceInfoArguments.clear();
            }
            if (fromDefault && pWords.size() == wordsBefore && wordsBefore > 0) {
                // A default command that took no word would meet the same word again.
                utteranceInfo += fmt::format("[ignore]({}) ", pWords.pop(pLowerCase));
            }
            firstIteration = false;
            wantSpace = command->SpaceRight;
            continue;
        }

        std::string word = pWords.pop(pLowerCase);
        if (pCommandsOnly) {
            utteranceInfo += fmt::format("[ignore]({}) ", word);
            continue;
        }
        if (wantSpace && pAutoSpacing) word = " " + word;
        typeText(word);
        if (quitReceived) return;
        utteranceInfo += word;
        firstIteration = false;
        wantSpace = true;
    }

    if (wantSpace && pAutoUtteranceSpacing && !pCommandsOnly) {
        typeText(" ");
        utteranceInfo += " ";
    }
    bus.UiChannel.send(UiRequest{.Type = UiRequestType_UtteranceComplete,
                                 .Text = "Interpreter: " + utteranceInfo,
                                 .UtteranceNumber = pUtteranceNumber});
    utteranceInfo.clear();
}

}  // namespace voxmere::interpreter
