// The utility functions: the microphone, help and setup, quitting, waiting and ignoring words.

#include "interpreter/arguments.h"
#include "interpreter/function_map.h"
#include "interpreter/modes.h"
#include "log/log.h"
#include "settings/help_pages.h"

namespace voxmere::interpreter {

using namespace messaging;

namespace {

// Takes exactly one argument, matched literally and in lower case. Each accepted state goes to two
// receivers, the microphone channel first and then the UI channel; an unknown state returns an
// error before anything is sent.
MaybeError fnUpdateMicrophone(Context& context, const settings::Function& call) {
    const std::vector<std::string> arguments = getArguments(context, call);
    if (arguments.size() != 1) return Error("not provided one argument");
    const std::string& state = arguments.front();
    if (state == "on") {
        context.bus.MicrophoneChannel.send(MicrophoneRequest{.Type = MicrophoneRequestType_MicrophoneOn});
        context.bus.UiChannel.send(UiRequest{.Type = UiRequestType_MicrophoneOn});
    } else if (state == "off") {
        // Holds are released before either channel hears of the change; "on" and "pause" leave
        // them alone.
        releaseAllHolds(context);
        context.bus.MicrophoneChannel.send(MicrophoneRequest{.Type = MicrophoneRequestType_MicrophoneOff});
        context.bus.UiChannel.send(UiRequest{.Type = UiRequestType_MicrophoneOff});
    } else if (state == "pause") {
        // A pause still asks for the microphone to be on; only the UI request tells it apart from
        // "on".
        context.bus.MicrophoneChannel.send(MicrophoneRequest{.Type = MicrophoneRequestType_MicrophoneOn});
        context.bus.UiChannel.send(UiRequest{.Type = UiRequestType_MicrophonePause});
    } else {
        return makeError("provided invalid argument: {}", state);
    }
    return std::nullopt;
}

// Opens the help page of the mode named in the arguments, or the index page when no argument is
// given. An unknown mode is only logged and also opens the index, so the caller sees an error only
// from argument parsing or from opening the browser.
MaybeError fnOpenHelp(Context& context, const settings::Function& call) {
    TypedArguments bound = getTypedArguments(context, call, {argumentType_OptionalTrailingText});
    if (bound.error) return bound.error;
    std::string path = "help/index.html";
    if (!bound.arguments.empty()) {
        std::string spoken;
        // The words are joined with single spaces so that a mode name of several words is looked
        // up as one phrase.
        for (std::size_t i = 0; i < bound.arguments.size(); ++i) {
            if (i > 0) spoken += " ";
            spoken += bound.arguments[i].Text;
        }
        const std::string mode = findMode(context, spoken);
        // A mode can exist and still have a name that no help page can carry; that case falls back
        // to the index too.
        if (!mode.empty() && settings::canNameHelpPage(mode)) {
            path = "help/" + settings::helpFileName(mode);
        } else {
            log::Info("Interpreter unknown mode when opening help file: {}", log::quote(spoken));
        }
    }
    log::Info("Interpreter opening help: {}", path);
    return context.device.openInBrowser(path);
}

MaybeError fnOpenSetup(Context& context, const settings::Function&) {
    context.bus.UiChannel.send(UiRequest{.Type = UiRequestType_OpenSetup});
    return std::nullopt;
}

// Releases the holds first and then sends the quit request; the function itself ends nothing and
// returns normally.
MaybeError fnQuit(Context& context, const settings::Function&) {
    log::Info("Interpreter triggering application quit");
    releaseAllHolds(context);
    context.bus.MasterChannel.send(MasterRequest{.Type = MasterRequestType_Quit});
    return std::nullopt;
}

// A longer spoken wait is taken for a slip of the tongue.
constexpr std::int64_t longestSleepMilliseconds = 60000;

MaybeError fnSleep(Context& context, const settings::Function& call) {
    TypedArguments bound = getTypedArguments(context, call, {argumentType_RequiredNumber});
    if (bound.error) return bound.error;
    // Reading the front relies on the required number being present once the error check above has
    // passed.
    const std::int64_t milliseconds = bound.arguments.front().Integer;
    if (milliseconds > 0) {
        // Zero and negative waits never get here and succeed without pausing, so only the upper
        // bound can take effect: 90000 becomes 60000, with a warning in the log.
        pause(context, std::chrono::milliseconds(boundInteger(milliseconds, 1, longestSleepMilliseconds, "sleep")));
    }
    return std::nullopt;
}

// Reads its arguments only to log them. Each word is quoted separately, so the boundaries between
// words stay visible in the line.
MaybeError fnIgnore(Context& context, const settings::Function& call) {
    const std::vector<std::string> arguments = getArguments(context, call);
    std::string quoted = "[";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) quoted += " ";
        quoted += log::quote(arguments[i]);
    }
    quoted += "]";
    log::Info("Interpreter ignoring {}", quoted);
    return std::nullopt;
}

}  // namespace

// The handlers are local to this file and are reached through the names given here. Some of these
// names, such as "sleep" and "openHelp", also select argument words in wordsTakenBy, so a renamed
// function must be changed there as well.
void addUtilityFunctions(FunctionMap& table) {
    table.insert({
        {"updateMicrophone", fnUpdateMicrophone},
        {"openHelp", fnOpenHelp},
        {"openSetup", fnOpenSetup},
        {"quit", fnQuit},
        {"sleep", fnSleep},
        {"ignore", fnIgnore},
    });
}

}  // namespace voxmere::interpreter
