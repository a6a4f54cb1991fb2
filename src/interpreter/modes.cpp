#include <algorithm>

#include "interpreter/application_modes.h"
#include "interpreter/interpreter.h"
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
}

bool Interpreter::processSettings(bool reload) {
    if (reload) {
        if (MaybeError error = reader.readNumberSettings()) {
            bus.UiChannel.send(UiRequest{.Type = UiRequestType_ErrorMessageBox,
                                        .Text = fmt::format("Could not read number settings file: {}", *error)});
            return false;
        }
        if (MaybeError error = reader.readModeFiles()) {
            bus.UiChannel.send(UiRequest{.Type = UiRequestType_ErrorMessageBox,
                                        .Text = fmt::format("Could not read mode files: {}", *error)});
            return false;
        }
        std::string warnings = reader.getErrorMessages();
        if (!warnings.empty()) {
            bus.UiChannel.send(UiRequest{.Type = UiRequestType_ErrorMessageBox, .Text = std::move(warnings)});
            return false;
        }
    }
    pTitleSkip = std::unordered_set<std::string>(settingsData.TitleSkip.begin(), settingsData.TitleSkip.end());
    allModes.clear();
    for (const settings::ModePtr& mode : settingsData.Modes) allModes[mode->Name] = mode;
    activeModes.clear();
    for (const auto& [name, mode] : allModes) {
        if (name == "global" || mode->InitiallyActive) activeModes[name] = mode;
    }
    previousModes.clear();
    pApplicationModes.clear();
    pMatchedApplicationModes.clear();
    applyApplicationModes();
    numbers = processNumberSettings(settingsData.NumericInterpretation);
    updateActiveCommands();
    return true;
}

void Interpreter::settingsFilesChanged(const std::vector<std::string>& files) {
    const bool reloaded = processSettings(true);
    const std::string changed = fmt::format("{}", fmt::join(files, ", "));
    bus.UiChannel.send(UiRequest{.Type = UiRequestType_UtteranceComplete,
                                .Text = reloaded ? "\nModes reloaded: " + changed + " changed"
                                                 : "\nModes not reloaded: " + changed + " changed, see the message"});
}

std::string Interpreter::findMode(const std::string& name) const {
    if (allModes.contains(name)) return name;
    for (const auto& [modeName, mode] : allModes) {
        if (std::find(mode->Alternates.begin(), mode->Alternates.end(), name) != mode->Alternates.end()) {
            return modeName;
        }
    }
    return {};
}

MaybeError Interpreter::toggleMode(const std::string& name, bool wantActive) {
    log::Verbose("toggleMode ({},{})", name, wantActive);
    if (name == "global") return Error("cannot toggle the global mode");
    const std::string target = findMode(name);
    if (target.empty()) return makeError("unknown mode name: {}", name);

    const std::string exclusive = activeExclusiveMode();
    const settings::ModePtr& targetMode = allModes.at(target);
    if (!exclusive.empty()) {
        if (target == exclusive) {
            if (wantActive) return makeError("already in exclusive mode: {}", exclusive);
            activeModes = previousModes;
        } else {
            if (!wantActive) return makeError("cannot deactivate other modes while in exclusive mode: {}", target);
            activeModes = previousModes;
            activeModes[target] = targetMode;
        }
    } else if (targetMode->Exclusive) {
        if (!wantActive) return makeError("Exclusive mode is already inactive: {}", target);
        previousModes = activeModes;
        activeModes = {{target, targetMode}};
    } else if (wantActive) {
        activeModes[target] = targetMode;
    } else {
        activeModes.erase(target);
    }
    // Said by the user, on or off, the mode is the user's from now on.
    pApplicationModes.erase(target);
    updateActiveCommands();
    return std::nullopt;
}

std::string Interpreter::activeExclusiveMode() const {
    for (const auto& [name, mode] : activeModes) {
        if (mode->Exclusive) return name;
    }
    return {};
}

Interpreter::ApplicationModeChange Interpreter::applyApplicationModes() {
    const std::set<std::string> matched = matchingApplicationModes(allModes, pFocus);
    auto& modes = activeExclusiveMode().empty() ? activeModes : previousModes;
    ApplicationModeChange change;
    for (auto name = pApplicationModes.begin(); name != pApplicationModes.end();) {
        if (matched.contains(*name)) {
            ++name;
            continue;
        }
        if (modes.erase(*name) > 0) change.switchedOff.push_back(*name);
        name = pApplicationModes.erase(name);
    }
    for (const std::string& name : matched) {
        if (pMatchedApplicationModes.contains(name) || modes.contains(name)) continue;
        modes[name] = allModes.at(name);
        pApplicationModes.insert(name);
        change.switchedOn.push_back(name);
    }
    pMatchedApplicationModes = matched;
    return change;
}

void Interpreter::focusChanged(const messaging::FocusedWindow& window) {
    log::Verbose("focusChanged ({}, {}, {})", window.Program, window.WindowClass, window.Title);
    pFocus = window;
    const bool underExclusiveMode = !activeExclusiveMode().empty();
    const ApplicationModeChange change = applyApplicationModes();
    if (underExclusiveMode || (change.switchedOn.empty() && change.switchedOff.empty())) return;
    std::vector<std::string> parts;
    for (const std::string& name : change.switchedOn) parts.push_back(name + " on");
    for (const std::string& name : change.switchedOff) parts.push_back(name + " off");
    const std::string& application = window.Program.empty() ? window.WindowClass : window.Program;
    bus.UiChannel.send(UiRequest{.Type = UiRequestType_UtteranceComplete,
                                .Text = fmt::format("\nApplication {}: {}", application, fmt::join(parts, ", "))});
    updateActiveCommands();
}

void Interpreter::microphoneClickOff() {
    const std::string exclusive = activeExclusiveMode();
    if (exclusive.empty()) return;
    if (MaybeError error = toggleMode(exclusive, false)) {
        log::Info("ERROR: could not toggle mode for microphoneClickOff: {}", *error);
    }
}

void Interpreter::updateActiveCommands() {
    log::Verbose("updateActiveCommands");
    activeCommands.clear();
    BiasList biases;
    std::map<std::string, std::int64_t> duplicates;
    auto enter = [&](const std::string& phrase, const std::shared_ptr<const settings::Command>& command) {
        auto [entry, inserted] = activeCommands.try_emplace(phrase, command);
        if (!inserted) {
            auto [count, first] = duplicates.try_emplace(phrase, 2);
            if (!first) ++count->second;
            entry->second = command;
        }
    };
    for (const auto& [name, mode] : activeModes) {
        for (const settings::RecognitionBias& bias : mode->Biases) {
            biases.emplace_back(mode, &bias);
        }
        for (const settings::Command& command : mode->Commands) {
            std::shared_ptr<const settings::Command> shared(mode, &command);
            enter(command.Name, shared);
            biases.emplace_back(mode, &command.Bias);
            for (const std::string& alternate : command.Alternates) enter(alternate, shared);
        }
    }
    sendUiModes();
    bus.RecognizerChannel.send(RecognizerRequest{.Type = RecognizerRequestType_BiasUpdate, .ActiveBiases = std::move(biases)});
    publishVocabulary();
    if (!duplicates.empty()) {
        std::string text = duplicateText;
        for (const auto& [phrase, count] : duplicates) text += fmt::format("{}: {}\n", phrase, count);
        bus.UiChannel.send(UiRequest{.Type = UiRequestType_ErrorMessageBox, .Text = std::move(text)});
    }
}

std::vector<std::string> Interpreter::statesList() const {
    std::vector<std::string> states;
    if (pAutoSpacing) states.emplace_back("auto-spacing");
    if (pAutoUtteranceSpacing) states.emplace_back("auto-utterance-spacing");
    if (!pLowerCase) states.emplace_back("auto-capitalization");
    if (pCommandsOnly) states.emplace_back("commands-only");
    if (autoScrolling) states.emplace_back("auto-scrolling");
    for (const std::string& name : held) states.push_back("HOLD-" + name);
    return states;
}

void Interpreter::updateUiModes() {
    sendUiModes();
    publishVocabulary();
}

void Interpreter::sendUiModes() {
    std::vector<std::string> modes;
    for (const auto& [name, mode] : activeModes) modes.push_back(name);
    bus.UiChannel.send(UiRequest{.Type = UiRequestType_ActiveModeUpdate, .ActiveStates = statesList(), .ActiveModes = std::move(modes)});
}

void Interpreter::publishVocabulary() {
    auto vocabulary = std::make_shared<const SpeechVocabulary>(
        buildVocabulary(activeCommands, allModes, settingsData, pCommandsOnly));
    if (pVocabulary && *pVocabulary == *vocabulary) return;
    pVocabulary = vocabulary;
    bus.RecognizerChannel.send(
        RecognizerRequest{.Type = RecognizerRequestType_VocabularyUpdate, .ActiveVocabulary = std::move(vocabulary)});
}

}  // namespace voxmere::interpreter
