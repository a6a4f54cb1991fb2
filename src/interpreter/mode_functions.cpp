// The mode and state functions: switching modes, the dictation states and the reload.

#include "interpreter/arguments.h"
#include "interpreter/function_map.h"
#include "interpreter/modes.h"
#include "log/log.h"

namespace voxmere::interpreter {

namespace {

// Writes straight into the context through state: "on" stores onValue and "off" its opposite. Any
// other argument leaves the state as it was.
MaybeError stateSwitch(Context& context, const settings::Function& call, bool& state, bool onValue) {
    const std::vector<std::string> arguments = getArguments(context, call);
    if (arguments.size() != 1) return Error("did not receive one argument");
    if (arguments.front() == "on") {
        state = onValue;
    } else if (arguments.front() == "off") {
        state = !onValue;
    } else {
        return Error("did not recognize its argument");
    }
    updateUiModes(context);
    return std::nullopt;
}

MaybeError fnAutoSpacing(Context& context, const settings::Function& call) {
    return stateSwitch(context, call, context.states.pAutoSpacing, true);
}

MaybeError fnAutoUtteranceSpacing(Context& context, const settings::Function& call) {
    return stateSwitch(context, call, context.states.pAutoUtteranceSpacing, true);
}

MaybeError fnAutoCapitalization(Context& context, const settings::Function& call) {
    // The state is the reverse of the spoken setting, so "on" has to store false in pLowerCase.
    return stateSwitch(context, call, context.states.pLowerCase, false);
}

MaybeError fnCommandsOnly(Context& context, const settings::Function& call) {
    return stateSwitch(context, call, context.states.pCommandsOnly, true);
}

// Takes "on" or "off" and then the mode name, which may be several words: "on", "screen", "guide"
// switches on "screen guide". An error from toggleMode goes back to interpretWords and ends the
// utterance.
MaybeError fnToggleMode(Context& context, const settings::Function& call) {
    TypedArguments bound = getTypedArguments(
        context, call, {argumentType_RequiredText, argumentType_RequiredText, argumentType_OptionalTrailingText});
    if (bound.error) return bound.error;
    const std::string& onOff = bound.arguments.front().Text;
    if (onOff != "on" && onOff != "off") return Error("provided invalid first argument");
    // A capital said just before a mode change was meant for the mode left behind.
    context.states.pPendingCapitals.reset();
    std::string name;
    // Starts at 1 to pass over the on/off word.
    for (std::size_t i = 1; i < bound.arguments.size(); ++i) {
        if (i > 1) name += " ";
        name += bound.arguments[i].Text;
    }
    return toggleMode(context, name, onOff == "on");
}

// Drops the result of the reload and reports success, so a reload that fails or warns does not end
// the utterance as bad input; the words after it are still interpreted.
MaybeError fnReloadSettings(Context& context, const settings::Function&) {
    log::Info("Interpreter reload settings");
    processSettings(context, true);
    return std::nullopt;
}

}  // namespace

// The names are the ones settings files use, so renaming one here makes the commands that call it
// fail as unknown.
void addModeFunctions(FunctionMap& table) {
    table.insert({
        {"autoSpacing", fnAutoSpacing},
        {"autoUtteranceSpacing", fnAutoUtteranceSpacing},
        {"autoCapitalization", fnAutoCapitalization},
        {"commandsOnly", fnCommandsOnly},
        {"toggleMode", fnToggleMode},
        {"reloadSettings", fnReloadSettings},
    });
}

}  // namespace voxmere::interpreter
