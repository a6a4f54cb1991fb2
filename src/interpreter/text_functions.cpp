// The text, dictation and control functions.

#include <utility>

#include "interpreter/interpreter.h"
#include "interpreter/unicode.h"
#include "log/log.h"
#include "settings/help_pages.h"

namespace voxmere::interpreter {

using namespace messaging;

MaybeError Interpreter::fnType(const settings::Function& call) {
    const std::vector<std::string> arguments = getArguments(call);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        for (char32_t rune : decodeUtf8(arguments[i])) {
            if (rune == '\r') continue;
            if (rune == '\n') {
                tapKey("enter");
            } else if (rune == '\t') {
                tapKey("tab");
            } else {
                typeText(encodeRune(rune));
            }
        }
        if (i + 1 < arguments.size() && pAutoSpacing) tapKey("space");
    }
    return std::nullopt;
}

MaybeError Interpreter::fnTitle(const settings::Function& call) {
    const std::vector<std::string> arguments = getArguments(call);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const bool inner = i != 0 && i + 1 != arguments.size();
        typeText(inner && pTitleSkip.contains(arguments[i]) ? arguments[i] : toTitle(arguments[i]));
        if (i + 1 < arguments.size() && pAutoSpacing) typeText(" ");
    }
    return std::nullopt;
}

MaybeError Interpreter::fnNumber(const settings::Function& call) {
    TypedArguments bound = getTypedArguments(call, {argumentType_RequiredNumber});
    if (bound.error) return bound.error;
    for (char c : bound.arguments.front().Text) tapKey(std::string(1, c));
    return std::nullopt;
}

MaybeError Interpreter::fnContext(const settings::Function& call) {
    TypedArguments bound = getTypedArguments(call, {argumentType_RequiredNumber, argumentType_OptionalTrailingText});
    if (bound.error) return bound.error;
    const std::int64_t position = bound.arguments.front().Integer;
    if (position < 1) return Error("context provided negative or zero word position");
    if (position >= static_cast<std::int64_t>(bound.arguments.size())) return Error("context not provided enough arguments");
    typeText(bound.arguments[static_cast<std::size_t>(position)].Text);
    return std::nullopt;
}

MaybeError Interpreter::fnCamel(const settings::Function& call) {
    const std::vector<std::string> arguments = getArguments(call);
    if (arguments.empty()) return Error("did not receive any arguments");
    for (std::size_t i = 0; i < arguments.size(); ++i) typeText(i == 0 ? arguments[i] : toTitle(arguments[i]));
    return std::nullopt;
}

MaybeError Interpreter::fnBumpy(const settings::Function& call) {
    const std::vector<std::string> arguments = getArguments(call);
    if (arguments.empty()) return Error("did not receive any arguments");
    for (const std::string& argument : arguments) typeText(toTitle(argument));
    return std::nullopt;
}

MaybeError Interpreter::joined(const settings::Function& call, const std::string& separator) {
    std::vector<std::string> arguments = getArguments(call);
    if (arguments.empty()) return Error("did not receive any arguments");
    bool upperCase = false;
    std::size_t first = 0;
    if (arguments.front() == settingsData.CaseChangeUpper) {
        upperCase = true;
        first = 1;
    }
    for (std::size_t i = first; i < arguments.size(); ++i) {
        if (i > first && !separator.empty()) typeText(separator);
        typeText(upperCase ? toUpper(arguments[i]) : arguments[i]);
    }
    return std::nullopt;
}

MaybeError Interpreter::fnSnake(const settings::Function& call) { return joined(call, "_"); }
MaybeError Interpreter::fnKebab(const settings::Function& call) { return joined(call, "-"); }
MaybeError Interpreter::fnSmash(const settings::Function& call) { return joined(call, ""); }

MaybeError Interpreter::fnAllCaps(const settings::Function& call) {
    const std::vector<std::string> arguments = getArguments(call);
    if (arguments.empty()) return Error("did not receive any arguments");
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) typeText(" ");
        typeText(toUpper(arguments[i]));
    }
    return std::nullopt;
}

MaybeError Interpreter::caseChange(const settings::Function& call, bool capitals) {
    const std::vector<std::string> arguments = getArguments(call);
    if (arguments.empty()) return Error("did not receive any arguments");
    if (pPendingCapitals) capitals = *std::exchange(pPendingCapitals, std::nullopt);
    for (const std::string& argument : arguments) {
        if (argument == settingsData.CaseChangeUpper) {
            capitals = true;
        } else if (argument == settingsData.CaseChangeLower) {
            capitals = false;
        } else if (!argument.empty()) {
            // An empty fixed argument has no first character: it is skipped.
            const std::u32string runes = decodeUtf8(argument);
            tapKey(encodeRune(runes.front()), capitals);
        }
    }
    if (arguments.back() == settingsData.CaseChangeUpper || arguments.back() == settingsData.CaseChangeLower) {
        pPendingCapitals = capitals;
    }
    return std::nullopt;
}

MaybeError Interpreter::fnUpper(const settings::Function& call) { return caseChange(call, true); }
MaybeError Interpreter::fnLower(const settings::Function& call) { return caseChange(call, false); }

MaybeError Interpreter::fnBankPaste(const settings::Function& call) {
    const std::vector<std::string> arguments = getArguments(call);
    if (arguments.size() != 1) return Error("did not receive one argument");
    if (auto found = bank.find(arguments.front()); found != bank.end()) typeText(found->second);
    return std::nullopt;
}

MaybeError Interpreter::fnBankCopy(const settings::Function& call) {
    const std::vector<std::string> arguments = getArguments(call);
    if (arguments.size() != 1) return Error("did not receive one argument");
    Result<std::string> clipboard = device.clipboardText();
    if (!clipboard) return makeError("could not read the clipboard: {}", clipboard.error());
    bank[arguments.front()] = std::move(*clipboard);
    return std::nullopt;
}

MaybeError Interpreter::stateSwitch(const settings::Function& call, bool& state, bool onValue) {
    const std::vector<std::string> arguments = getArguments(call);
    if (arguments.size() != 1) return Error("did not receive one argument");
    if (arguments.front() == "on") {
        state = onValue;
    } else if (arguments.front() == "off") {
        state = !onValue;
    } else {
        return Error("did not recognize its argument");
    }
    updateUiModes();
    return std::nullopt;
}

MaybeError Interpreter::fnAutoSpacing(const settings::Function& call) { return stateSwitch(call, pAutoSpacing, true); }
MaybeError Interpreter::fnAutoUtteranceSpacing(const settings::Function& call) {
    return stateSwitch(call, pAutoUtteranceSpacing, true);
}
MaybeError Interpreter::fnAutoCapitalization(const settings::Function& call) {
    return stateSwitch(call, pLowerCase, false);
}
MaybeError Interpreter::fnCommandsOnly(const settings::Function& call) { return stateSwitch(call, pCommandsOnly, true); }

MaybeError Interpreter::fnUpdateMicrophone(const settings::Function& call) {
    const std::vector<std::string> arguments = getArguments(call);
    if (arguments.size() != 1) return Error("not provided one argument");
    const std::string& state = arguments.front();
    if (state == "on") {
        bus.MicrophoneChannel.send(MicrophoneRequest{.Type = MicrophoneRequestType_MicrophoneOn});
        bus.UiChannel.send(UiRequest{.Type = UiRequestType_MicrophoneOn});
    } else if (state == "off") {
        releaseAllHolds();
        bus.MicrophoneChannel.send(MicrophoneRequest{.Type = MicrophoneRequestType_MicrophoneOff});
        bus.UiChannel.send(UiRequest{.Type = UiRequestType_MicrophoneOff});
    } else if (state == "pause") {
        bus.MicrophoneChannel.send(MicrophoneRequest{.Type = MicrophoneRequestType_MicrophoneOn});
        bus.UiChannel.send(UiRequest{.Type = UiRequestType_MicrophonePause});
    } else {
        return makeError("provided invalid argument: {}", state);
    }
    return std::nullopt;
}

MaybeError Interpreter::fnToggleMode(const settings::Function& call) {
    TypedArguments bound = getTypedArguments(
        call, {argumentType_RequiredText, argumentType_RequiredText, argumentType_OptionalTrailingText});
    if (bound.error) return bound.error;
    const std::string& onOff = bound.arguments.front().Text;
    if (onOff != "on" && onOff != "off") return Error("provided invalid first argument");
    // A capital said just before a mode change was meant for the mode left behind.
    pPendingCapitals.reset();
    std::string name;
    for (std::size_t i = 1; i < bound.arguments.size(); ++i) {
        if (i > 1) name += " ";
        name += bound.arguments[i].Text;
    }
    return toggleMode(name, onOff == "on");
}

MaybeError Interpreter::fnOpenHelp(const settings::Function& call) {
    TypedArguments bound = getTypedArguments(call, {argumentType_OptionalTrailingText});
    if (bound.error) return bound.error;
    std::string path = "help/index.html";
    if (!bound.arguments.empty()) {
        std::string spoken;
        for (std::size_t i = 0; i < bound.arguments.size(); ++i) {
            if (i > 0) spoken += " ";
            spoken += bound.arguments[i].Text;
        }
        const std::string mode = findMode(spoken);
        if (!mode.empty() && settings::canNameHelpPage(mode)) {
            path = "help/" + settings::helpFileName(mode);
        } else {
            log::Info("Interpreter unknown mode when opening help file: {}", log::quote(spoken));
        }
    }
    log::Info("Interpreter opening help: {}", path);
    return device.openInBrowser(path);
}

MaybeError Interpreter::fnOpenSetup(const settings::Function&) {
    bus.UiChannel.send(UiRequest{.Type = UiRequestType_OpenSetup});
    return std::nullopt;
}

MaybeError Interpreter::fnReloadSettings(const settings::Function&) {
    log::Info("Interpreter reload settings");
    processSettings(true);
    return std::nullopt;
}

MaybeError Interpreter::fnQuit(const settings::Function&) {
    log::Info("Interpreter triggering application quit");
    releaseAllHolds();
    bus.MasterChannel.send(MasterRequest{.Type = MasterRequestType_Quit});
    return std::nullopt;
}

namespace {
// A longer spoken wait is taken for a slip of the tongue.
constexpr std::int64_t longestSleepMilliseconds = 60000;
}  // namespace

MaybeError Interpreter::fnSleep(const settings::Function& call) {
    TypedArguments bound = getTypedArguments(call, {argumentType_RequiredNumber});
    if (bound.error) return bound.error;
    const std::int64_t milliseconds = bound.arguments.front().Integer;
    if (milliseconds > 0) {
        commandWait(std::chrono::milliseconds(boundInteger(milliseconds, 1, longestSleepMilliseconds, "sleep")));
    }
    return std::nullopt;
}

MaybeError Interpreter::fnIgnore(const settings::Function& call) {
    const std::vector<std::string> arguments = getArguments(call);
    std::string quoted = "[";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) quoted += " ";
        quoted += log::quote(arguments[i]);
    }
    quoted += "]";
    log::Info("Interpreter ignoring {}", quoted);
    return std::nullopt;
}

}  // namespace voxmere::interpreter
