/*
 * Keeps the set of active modes in the context and derives from it what can be said and what the
 * UI shows. Loading the settings, toggling a mode and a focus change each edit that set, and
 * updateActiveCommands then rebuilds the command table from it and sends the results to the UI and
 * the recognizer. While an exclusive mode is active, the modes to come back afterwards wait in
 * previousModes, and focus changes edit that set instead. Modes switched on by the focus are
 * tracked apart from the user's own, so that only they go when the focus leaves.
 */
#include <algorithm>

#include "interpreter/application_modes.h"
#include "interpreter/modes.h"
#include "interpreter/vocabulary.h"
#include "log/log.h"

namespace voxmere::interpreter {

using namespace messaging;

namespace {
constexpr const char* duplicateText =
    "One or more duplicate commands have become active. This can happen if you activate two or more modes "
    "that have the same command name, or if you activate a mode that defines a command multiple times. This "
    "applies to both command names and the alternates to command names. You should either avoid activating "
    "these modes simultaneously or rename the commands and alternates to avoid conflict. Here are the "
    "conflicting commands and the number of occurrences: \n\n";

std::string activeExclusiveMode(const Context& context);

// The names one pass of applyApplicationModes really changed. focusChanged builds its history line
// from them and skips the rebuild when both lists are empty.
struct ApplicationModeChange {
    std::vector<std::string> switchedOn;
    std::vector<std::string> switchedOff;
};

// Brings the active modes (or, under an exclusive mode, the modes it will restore) in line with
// the focus; the caller rebuilds the command table.
ApplicationModeChange applyApplicationModes(Context& context) {
    // Matching uses the stored focus, so focusChanged must set pFocus first. A settings load has
    // no window of its own and matches the last one stored.
    const std::set<std::string> matched = matchingApplicationModes(context.modes.allModes, context.modes.pFocus);
    auto& modes = activeExclusiveMode(context).empty() ? context.modes.activeModes : context.modes.previousModes;
    ApplicationModeChange change;
    // Only modes that the focus switched on are candidates for removal here; one the user switched
    // on is not in this set and stays. erase returns the next iterator, so the loop advances by
    // hand.
    for (auto name = context.modes.pApplicationModes.begin(); name != context.modes.pApplicationModes.end();) {
        if (matched.contains(*name)) {
            ++name;
            continue;
        }
        if (modes.erase(*name) > 0) change.switchedOff.push_back(*name);
        name = context.modes.pApplicationModes.erase(name);
    }
    for (const std::string& name : matched) {
        // A mode that matched at the last pass is skipped, so one the user has switched off does
        // not come back while its window keeps matching. A mode that is already active is skipped
        // too and not recorded as an application mode, so it stays on when the focus moves away.
        if (context.modes.pMatchedApplicationModes.contains(name) || modes.contains(name)) continue;
        modes[name] = context.modes.allModes.at(name);
        context.modes.pApplicationModes.insert(name);
        change.switchedOn.push_back(name);
    }
    // Stores every match, including the skipped ones; the check above depends on that at the next
    // pass.
    context.modes.pMatchedApplicationModes = matched;
    return change;
}

// Returns the first exclusive mode found among the active ones, or an empty string, which the
// callers read as no exclusive mode.
std::string activeExclusiveMode(const Context& context) {
    for (const auto& [name, mode] : context.modes.activeModes) {
        if (mode->Exclusive) return name;
    }
    return {};
}

void sendUiModes(Context& context) {
    std::vector<std::string> modes;
    for (const auto& [name, mode] : context.modes.activeModes) modes.push_back(name);
    context.bus.UiChannel.send(UiRequest{
        .Type = UiRequestType_ActiveModeUpdate, .ActiveStates = statesList(context), .ActiveModes = std::move(modes)});
}

void publishVocabulary(Context& context) {
    auto vocabulary = std::make_shared<const SpeechVocabulary>(
        buildVocabulary(context.modes.activeCommands, context.modes.allModes, context.settings, context.states.pCommandsOnly));
    // Compares the contents, not the pointers, so a rebuild that yields the same vocabulary sends
    // nothing to the recognizer. The null check lets the first vocabulary through.
    if (context.modes.pVocabulary && *context.modes.pVocabulary == *vocabulary) return;
    context.modes.pVocabulary = vocabulary;
    context.bus.RecognizerChannel.send(
        RecognizerRequest{.Type = RecognizerRequestType_VocabularyUpdate, .ActiveVocabulary = std::move(vocabulary)});
}
}  // namespace

// The early returns of a reload come before this function changes any mode or state. After them
// everything is rebuilt from the settings, so modes the user had toggled return to their initial
// state.
bool processSettings(Context& context, bool reload) {
    if (reload) {
        if (MaybeError error = context.reader.readNumberSettings()) {
            context.bus.UiChannel.send(UiRequest{.Type = UiRequestType_ErrorMessageBox,
                                        .Text = fmt::format("Could not read number settings file: {}", *error)});
            return false;
        }
        if (MaybeError error = context.reader.readModeFiles()) {
            context.bus.UiChannel.send(UiRequest{.Type = UiRequestType_ErrorMessageBox,
                                        .Text = fmt::format("Could not read mode files: {}", *error)});
            return false;
        }
        // Warnings stop the reload as well, even though both reads succeeded.
        std::string warnings = context.reader.getErrorMessages();
        if (!warnings.empty()) {
            context.bus.UiChannel.send(UiRequest{.Type = UiRequestType_ErrorMessageBox, .Text = std::move(warnings)});
            return false;
        }
    }
    const std::vector<std::string>& titleSkip = context.settings.TitleSkip;
    context.states.pTitleSkip = std::unordered_set<std::string>(titleSkip.begin(), titleSkip.end());
    context.modes.allModes.clear();
    for (const settings::ModePtr& mode : context.settings.Modes) context.modes.allModes[mode->Name] = mode;
    context.modes.activeModes.clear();
    for (const auto& [name, mode] : context.modes.allModes) {
        // The global mode is active whatever its InitiallyActive says, and toggleMode refuses that
        // name.
        if (name == "global" || mode->InitiallyActive) context.modes.activeModes[name] = mode;
    }
    // Cleared before applyApplicationModes: with no remembered matches, the modes of the window in
    // focus count as new and are switched on again on top of the initial ones.
    context.modes.previousModes.clear();
    context.modes.pApplicationModes.clear();
    context.modes.pMatchedApplicationModes.clear();
    applyApplicationModes(context);
    context.modes.numbers = processNumberSettings(context.settings.NumericInterpretation);
    updateActiveCommands(context);
    return true;
}

// Both outcomes get a history line; for a failure, processSettings has already sent the message
// box that the line refers to.
void settingsFilesChanged(Context& context, const std::vector<std::string>& files) {
    const bool reloaded = processSettings(context, true);
    const std::string changed = fmt::format("{}", fmt::join(files, ", "));
    context.bus.UiChannel.send(UiRequest{.Type = UiRequestType_UtteranceComplete,
                                .Text = reloaded ? "\nModes reloaded: " + changed + " changed"
                                                 : "\nModes not reloaded: " + changed + " changed, see the message"});
}

// A mode's own name wins over an alternate. If two modes share an alternate, the first one in the
// map's order is returned.
std::string findMode(const Context& context, const std::string& name) {
    if (context.modes.allModes.contains(name)) return name;
    for (const auto& [modeName, mode] : context.modes.allModes) {
        if (std::find(mode->Alternates.begin(), mode->Alternates.end(), name) != mode->Alternates.end()) {
            return modeName;
        }
    }
    return {};
}

// Resolves an alternate to the mode's name, then handles three cases: an exclusive mode is active,
// the target is exclusive, or neither. Every error returns before the active modes change.
MaybeError toggleMode(Context& context, const std::string& name, bool wantActive) {
    log::Verbose("toggleMode ({},{})", name, wantActive);
    if (name == "global") return Error("cannot toggle the global mode");
    const std::string target = findMode(context, name);
    if (target.empty()) return makeError("unknown mode name: {}", name);

    const std::string exclusive = activeExclusiveMode(context);
    const settings::ModePtr& targetMode = context.modes.allModes.at(target);
    if (!exclusive.empty()) {
        if (target == exclusive) {
            if (wantActive) return makeError("already in exclusive mode: {}", exclusive);
            // Brings back the parked modes, with any changes the focus made to them in the
            // meantime.
            context.modes.activeModes = context.modes.previousModes;
        } else {
            if (!wantActive) return makeError("cannot deactivate other modes while in exclusive mode: {}", target);
            // Switching on another mode also leaves the exclusive one. With global and A parked,
            // switching on B gives global, A and B.
            context.modes.activeModes = context.modes.previousModes;
            context.modes.activeModes[target] = targetMode;
        }
    } else if (targetMode->Exclusive) {
        if (!wantActive) return makeError("Exclusive mode is already inactive: {}", target);
        // Parks the current modes before the next line replaces them; in the other order they
        // would be lost.
        context.modes.previousModes = context.modes.activeModes;
        context.modes.activeModes = {{target, targetMode}};
    } else if (wantActive) {
        context.modes.activeModes[target] = targetMode;
    } else {
        // Switching off a mode that is not active changes nothing and still counts as success,
        // unlike the exclusive case above.
        context.modes.activeModes.erase(target);
    }
    // Said by the user, on or off, the mode is the user's from now on.
    context.modes.pApplicationModes.erase(target);
    updateActiveCommands(context);
    return std::nullopt;
}



void focusChanged(Context& context, const messaging::FocusedWindow& window) {
    log::Verbose("focusChanged ({}, {}, {})", window.Program, window.WindowClass, window.Title);
    context.modes.pFocus = window;
    // Taken before the modes change, so it tells which of the two sets applyApplicationModes is
    // about to edit.
    const bool underExclusiveMode = !activeExclusiveMode(context).empty();
    const ApplicationModeChange change = applyApplicationModes(context);
    // Under an exclusive mode only the parked set has changed, so the commands that can be said
    // now are the same and there is nothing to report or rebuild.
    if (underExclusiveMode || (change.switchedOn.empty() && change.switchedOff.empty())) return;
    std::vector<std::string> parts;
    for (const std::string& name : change.switchedOn) parts.push_back(name + " on");
    for (const std::string& name : change.switchedOff) parts.push_back(name + " off");
    const std::string& application = window.Program.empty() ? window.WindowClass : window.Program;
    context.bus.UiChannel.send(UiRequest{.Type = UiRequestType_UtteranceComplete,
                                .Text = fmt::format("\nApplication {}: {}", application, fmt::join(parts, ", "))});
    updateActiveCommands(context);
}

// Leaves the exclusive mode by the same path as a toggle, so the parked modes come back; without
// one it does nothing.
void microphoneClickOff(Context& context) {
    const std::string exclusive = activeExclusiveMode(context);
    if (exclusive.empty()) return;
    if (MaybeError error = toggleMode(context, exclusive, false)) {
        log::Info("ERROR: could not toggle mode for microphoneClickOff: {}", *error);
    }
}

// Builds the table from scratch out of activeModes, so it must run after each change to that set.
// A phrase defined twice does not stop the build: the later definition wins and the user gets a
// message with the counts.
void updateActiveCommands(Context& context) {
    log::Verbose("updateActiveCommands");
    context.modes.activeCommands.clear();
    BiasList biases;
    std::map<std::string, std::int64_t> duplicates;
    auto enter = [&](const std::string& phrase, const std::shared_ptr<const settings::Command>& command) {
        auto [entry, inserted] = context.modes.activeCommands.try_emplace(phrase, command);
        if (!inserted) {
            // The count starts at 2 because the first collision is already the second occurrence.
            // A phrase met three times is inserted, then counted as 2, then raised to 3.
            auto [count, first] = duplicates.try_emplace(phrase, 2);
            if (!first) ++count->second;
            entry->second = command;
        }
    };
    for (const auto& [name, mode] : context.modes.activeModes) {
        for (const settings::RecognitionBias& bias : mode->Biases) {
            biases.emplace_back(mode, &bias);
        }
        for (const settings::Command& command : mode->Commands) {
            // Points at the command but shares ownership of its mode, so a table entry stays valid
            // even after a reload drops the mode from allModes.
            std::shared_ptr<const settings::Command> shared(mode, &command);
            enter(command.Name, shared);
            biases.emplace_back(mode, &command.Bias);
            for (const std::string& alternate : command.Alternates) enter(alternate, shared);
        }
    }
    sendUiModes(context);
    context.bus.RecognizerChannel.send(
        RecognizerRequest{.Type = RecognizerRequestType_BiasUpdate, .ActiveBiases = std::move(biases)});
    // Needs the finished activeCommands, so it comes after the loop.
    publishVocabulary(context);
    if (!duplicates.empty()) {
        std::string text = duplicateText;
        for (const auto& [phrase, count] : duplicates) text += fmt::format("{}: {}\n", phrase, count);
        context.bus.UiChannel.send(UiRequest{.Type = UiRequestType_ErrorMessageBox, .Text = std::move(text)});
    }
}

std::vector<std::string> statesList(const Context& context) {
    std::vector<std::string> states;
    if (context.states.pAutoSpacing) states.emplace_back("auto-spacing");
    if (context.states.pAutoUtteranceSpacing) states.emplace_back("auto-utterance-spacing");
    // The flag is inverted: auto-capitalization is listed while pLowerCase is off.
    if (!context.states.pLowerCase) states.emplace_back("auto-capitalization");
    if (context.states.pCommandsOnly) states.emplace_back("commands-only");
    if (context.holds.autoScrolling) states.emplace_back("auto-scrolling");
    for (const std::string& name : context.holds.held) states.push_back("HOLD-" + name);
    return states;
}

// For changes of state that leave the active modes alone. The vocabulary is checked too because it
// depends on pCommandsOnly.
void updateUiModes(Context& context) {
    sendUiModes(context);
    publishVocabulary(context);
}



}  // namespace voxmere::interpreter
