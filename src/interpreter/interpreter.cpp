/*
 * Runs the interpreter's request loop and turns each utterance into command calls and typed text.
 * Ticks, requests and utterances all work on the shared context_, each under guarded, so an
 * exception ends that one piece of work, has the holds let go and leaves the loop running.
 * interpretWords matches the words against modes.activeCommands, runs the functions of the command
 * it finds and types what no command claims. initialize has to come before run, since it sets the
 * screen size and loads the settings. An utterance that completes or fails is reported on
 * UiChannel under its number; one cut short by the quit signal is not.
 */
#include "interpreter/interpreter.h"

#include <exception>

#include "interpreter/function_map.h"
#include "interpreter/modes.h"
#include "log/log.h"
#include "settings/settings.h"

namespace voxmere::interpreter {

using namespace messaging;

// The two reading callbacks hold a reference to settings, so it must outlive the returned reader
// and whatever that reader is moved into.
SettingsReader loaderSettingsReader(settings::SettingsData& settings) {
    return SettingsReader{
        .readNumberSettings = [&settings] { return settings::ReadNumberSettings(settings); },
        .readModeFiles = [&settings] { return settings::ReadModeFiles(settings); },
        .getErrorMessages = [] { return settings::GetErrorMessages(); },
    };
}

Interpreter::Interpreter(input::Device& device, const settings::SettingsData& settings, SettingsReader reader,
                         Bus& bus)
    : context_(device, settings, std::move(reader), bus) {}

// Stops the ticker while context_ is still whole; members are destroyed only after this body has
// run.
Interpreter::~Interpreter() { context_.holds.scrollTicker.stop(); }

void Interpreter::initialize() {
    const input::Point size = context_.device.screenSize();
    context_.screenSizeX = size.x;
    context_.screenSizeY = size.y;
    log::Verbose("Screen size: {}x{}", context_.screenSizeX, context_.screenSizeY);
    // The one state the main settings choose; a reload leaves the states as they are.
    context_.states.pAutoUtteranceSpacing = context_.settings.AutoUtteranceSpacing;
    // The result tells how a reload went, so the first load drops it.
    processSettings(false);
}

// quitReceived is tested between waits, so a quit taken in the middle of a command ends the loop
// once that command's handler has returned.
void Interpreter::run() {
    Select select;
    select.on(context_.holds.scrollTicker.channel(), [&](Clock::time_point) { handleTick(); })
        .on(context_.bus.InterpreterChannel, [&](InterpreterRequest request) { handleRequest(request); })
        .on(context_.bus.InterpreterQuitChannel, [&](bool) { receiveQuit(context_); });
    while (!context_.quitReceived) select.wait();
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
        // A thrown value that is not a std::exception carries no text to pass on, so a fixed one
        // takes its place.
        recover(std::string("unknown exception"));
    }
}
}  // namespace

// A tick belongs to no utterance, so its failure is logged and the holds are released, but no
// history entry is completed.
void Interpreter::handleTick() {
    guarded([&] { scrollTick(context_); }, [&](const std::string& what) { releaseHoldsAfterException(what); });
}

// Utterances leave before the guard below because handleText has its own, which also reports the
// failure under the utterance's number. For the other requests a failure only releases the holds
// and is logged.
void Interpreter::handleRequest(const InterpreterRequest& request) {
    if (request.Type == InterpreterRequestType_Utterance) {
        handleText(request.Utterance, request.UtteranceNumber);
        return;
    }
    guarded(
        [&] {
            switch (request.Type) {
                case InterpreterRequestType_MicrophoneClickOff:
                    interpreter::microphoneClickOff(context_);
                    break;
                case InterpreterRequestType_OpenHelp:
                    // No utterance carries this request, so a failure gets a history line of its own.
                    if (MaybeError error = functionMap().at("openHelp")(context_, settings::Function{})) {
                        context_.bus.UiChannel.send(
                            UiRequest{.Type = UiRequestType_UtteranceComplete,
                                      .Text = fmt::format("\nERROR: Could not open the help page: {}", *error)});
                    }
                    break;
                case InterpreterRequestType_SettingsFilesChanged:
                    interpreter::settingsFilesChanged(context_, request.ChangedFiles);
                    break;
                case InterpreterRequestType_FocusChange:
                    interpreter::focusChanged(context_, request.Focus);
                    break;
                case InterpreterRequestType_ScalingUpdate:
                    // Changes this one field, so the rest of the analyzer given to
                    // setScreenshotAnalyzer stays in place.
                    context_.guide.pScreenshotAnalyzer.Scaling = request.Scaling;
                    break;
                default:
                    break;
            }
        },
        [&](const std::string& what) { releaseHoldsAfterException(what); });
}

// The interpreter:: qualifier is needed here and in the wrappers below: without it the name would
// find the member itself and not the free function it forwards to.
bool Interpreter::processSettings(bool reload) { return interpreter::processSettings(context_, reload); }

void Interpreter::settingsFilesChanged(const std::vector<std::string>& files) {
    interpreter::settingsFilesChanged(context_, files);
}

MaybeError Interpreter::toggleMode(const std::string& name, bool wantActive) {
    return interpreter::toggleMode(context_, name, wantActive);
}

void Interpreter::microphoneClickOff() { interpreter::microphoneClickOff(context_); }

void Interpreter::focusChanged(const FocusedWindow& window) { interpreter::focusChanged(context_, window); }

void Interpreter::updateActiveCommands() { interpreter::updateActiveCommands(context_); }

std::string Interpreter::findMode(const std::string& name) const { return interpreter::findMode(context_, name); }

std::vector<std::string> Interpreter::statesList() const { return interpreter::statesList(context_); }

std::vector<std::string> Interpreter::activeModeNames() const {
    std::vector<std::string> names;
    for (const auto& [name, mode] : context_.modes.activeModes) names.push_back(name);
    return names;
}

// An exact lookup in the table interpretWords matches against, so "_default" counts as a phrase
// too when the table has it.
bool Interpreter::isActivePhrase(const std::string& phrase) const {
    return context_.modes.activeCommands.contains(phrase);
}

// Replaces the whole analyzer, so a Scaling set by an earlier ScalingUpdate request gives way to
// the one that comes with the new analyzer.
void Interpreter::setScreenshotAnalyzer(screenshot::Screenshot analyzer) {
    context_.guide.pScreenshotAnalyzer = std::move(analyzer);
}

void Interpreter::setCommandWait(CommandWait wait) { context_.commandWait = std::move(wait); }

void Interpreter::setAutoScrollSecond(Clock::duration length) { context_.holds.autoScrollSecond = length; }

void Interpreter::setGuideCloseWait(Clock::duration length) { context_.guide.guideCloseWait = length; }

// Runs as the recovery step of another guard, which does not catch what its recovery throws. The
// release therefore has a guard of its own, and a second failure is only logged.
void Interpreter::releaseHoldsAfterException(const std::string& what) {
    log::Info("Interpreter: releasing all holds after an unexpected failure: {}", what);
    guarded([&] { releaseAllHolds(context_); },
            [](const std::string& failure) { log::Info("Interpreter: could not release the holds: {}", failure); });
}

void Interpreter::recoverFromException(const std::string& what) {
    // The text has the same form as an error returned by a function: "keyPress" failing with "no
    // device" gives "keyPress function no device". Outside a function call the name is empty and
    // the exception text stands alone. It is built before runningFunction_ is cleared.
    const std::string message =
        runningFunction_.empty() ? what : fmt::format("{} function {}", runningFunction_, what);
    runningFunction_.clear();
    releaseHoldsAfterException(message);
    badInput(message);
}

// Sends the failure in place of the history gathered so far and drops that history. Words not yet
// handled stay in pWords until the next utterance replaces the list.
void Interpreter::badInput(const std::string& message) {
    Utterance& utterance = context_.utterance;
    context_.bus.UiChannel.send(UiRequest{.Type = UiRequestType_UtteranceComplete,
                                          .Text = "Interpreter BAD INPUT: " + message,
                                          .UtteranceNumber = utterance.pUtteranceNumber});
    utterance.utteranceInfo.clear();
    utterance.utteranceInfoArguments.clear();
}

void Interpreter::handleText(const std::string& transcript, std::int64_t utteranceNumber) {
    // Stored before any work, because the success report and badInput both read the number from
    // the context.
    context_.utterance.pUtteranceNumber = utteranceNumber;
    runningFunction_.clear();
    guarded([&] { interpretWords(transcript); }, [&](const std::string& what) { recoverFromException(what); });
}

// Takes words from the front until none are left. Each round must use up at least one, or the loop
// would not end: a matched phrase is dropped, a dictated word is popped, and a default command
// that took nothing has a word popped for it. With "go home" active, "go home now" fails at three
// words, matches at two, and leaves "now" to be typed.
void Interpreter::interpretWords(const std::string& transcript) {
    Utterance& utterance = context_.utterance;
    // States and commands are references, not copies, so a command that changes a state or a mode
    // takes effect for the remaining words of the same utterance.
    const DictationStates& states = context_.states;
    const CommandTable& activeCommands = context_.modes.activeCommands;
    WordList& pWords = utterance.pWords;
    std::string& utteranceInfo = utterance.utteranceInfo;

    pWords = WordList(splitWords(formatTranscript(transcript)));
    log::Info("Interpreter processing words: {}", log::list(pWords.remaining()));
    bool firstIteration = true;
    bool wantSpace = false;
    utteranceInfo.clear();
    utterance.utteranceInfoArguments.clear();

    const FunctionMap& table = functionMap();
    while (pWords.size() > 0) {
        // Shares ownership of the command: one of its functions may switch modes or reload the
        // settings and so replace the table entry while command->Functions is still being walked.
        std::shared_ptr<const settings::Command> command;
        // Phrases are tried from four words down, so a longer phrase wins over a shorter one that
        // begins it. With two words left the limit is min(4, 2) = 2, and peak is not asked for
        // more words than there are.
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
            // One exclusive mode among the active ones is enough to send unmatched words to
            // "_default". Without one, or without such a command, they go on to dictation.
            for (const auto& [name, mode] : context_.modes.activeModes) exclusive = exclusive || mode->Exclusive;
            if (exclusive) {
                if (auto found = activeCommands.find("_default"); found != activeCommands.end()) {
                    command = found->second;
                    fromDefault = true;
                }
            }
        }

        // Skipped commands leave firstIteration and wantSpace untouched, so the next item is
        // spaced as if they had not been said.
        if (command && command->PseudoCommand && states.pCommandsOnly) {
            if (fromDefault) {
                // The default command takes no word of its own: consume the word it stood for, or
                // the same word would come back for ever.
                utteranceInfo += fmt::format("[ignore]({}) ", pWords.pop(states.pLowerCase));
            } else {
                // The phrase was already dropped when it matched, so only the command's name is
                // noted.
                utteranceInfo += fmt::format("[ignore]({}) ", command->Name);
            }
            continue;
        }

        if (command) {
            log::Info("Calling command: {}", command->Name);
            // The space needs the consent of both neighbours: wantSpace from the item before and
            // SpaceLeft from this command. It is typed first because the functions may type text
            // themselves.
            if (!firstIteration && wantSpace && command->SpaceLeft && states.pAutoSpacing) {
                typeText(context_, " ");
                utteranceInfo += " ";
            }
            utteranceInfo += fmt::format("[{}]", command->Name);
            // Counted after a matched phrase is dropped, so a difference later means that the
            // functions took words themselves.
            const std::size_t wordsBefore = pWords.size();
            for (const settings::Function& call : command->Functions) {
                auto found = table.find(call.Name);
                if (found == table.end()) {
                    badInput(fmt::format("Unknown function name in settings file: {}", call.Name));
                    return;
                }
                // Set only for the length of the call, so that an exception thrown by the function
                // is reported under its name.
                runningFunction_ = call.Name;
                MaybeError error = found->second(context_, call);
                runningFunction_.clear();
                // The program is ending: nothing more of the utterance runs.
                if (context_.quitReceived) return;
                if (error) {
                    // An error ends the utterance here: functions already run keep their effect,
                    // and the later functions and words are not reached.
                    badInput(fmt::format("{} function {}", call.Name, *error));
                    return;
                }
            }
            if (!utterance.utteranceInfoArguments.empty()) {
                utteranceInfo += fmt::format("({}) ", fmt::join(utterance.utteranceInfoArguments, ","));
                utterance.utteranceInfoArguments.clear();
            }
            if (fromDefault && pWords.size() == wordsBefore && wordsBefore > 0) {
                // A default command that took no word would meet the same word again.
                utteranceInfo += fmt::format("[ignore]({}) ", pWords.pop(states.pLowerCase));
            }
            firstIteration = false;
            wantSpace = command->SpaceRight;
            continue;
        }

        // Popped before the commands-only test, so an ignored word is used up as well.
        std::string word = pWords.pop(states.pLowerCase);
        if (states.pCommandsOnly) {
            utteranceInfo += fmt::format("[ignore]({}) ", word);
            continue;
        }
        if (wantSpace && states.pAutoSpacing) word = " " + word;
        typeText(context_, word);
        if (context_.quitReceived) return;
        utteranceInfo += word;
        firstIteration = false;
        wantSpace = true;
    }

    // wantSpace starts as false for each utterance, so a space between two utterances has to be
    // typed at the end of the first.
    if (wantSpace && states.pAutoUtteranceSpacing && !states.pCommandsOnly) {
        typeText(context_, " ");
        utteranceInfo += " ";
    }
    // Also reached when the transcript holds no words, so the numbered entry is completed in that
    // case too.
    context_.bus.UiChannel.send(UiRequest{.Type = UiRequestType_UtteranceComplete,
                                          .Text = "Interpreter: " + utteranceInfo,
                                          .UtteranceNumber = utterance.pUtteranceNumber});
    utteranceInfo.clear();
}

}  // namespace voxmere::interpreter
