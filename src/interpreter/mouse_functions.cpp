// The mouse functions, auto scroll and the release of every hold.

#include "interpreter/arguments.h"
#include "interpreter/function_map.h"
#include "interpreter/modes.h"

namespace voxmere::interpreter {

namespace {

MaybeError fnMouseGo(Context& context, const settings::Function& call) {
    // The text between the two numbers is required but never read; it only holds its place in the
    // call, so y comes from index 2.
    TypedArguments bound =
        getTypedArguments(context, call, {argumentType_RequiredNumber, argumentType_RequiredText, argumentType_RequiredNumber});
    if (bound.error) return bound.error;
    // The limits are the first and last pixel of the screen, so a height of 1080 allows y from 0
    // to 1079.
    const std::int64_t x = boundInteger(bound.arguments[0].Integer, 0, context.screenSizeX - 1, "mouseGo");
    const std::int64_t y = boundInteger(bound.arguments[2].Integer, 0, context.screenSizeY - 1, "mouseGo");
    context.device.moveTo({x, y});
    return std::nullopt;
}

// Moves relative to the current position along one axis. The range check sees the plain distance
// and the minus sign is added afterwards; a negative value passed in would fall outside the range.
MaybeError fnMouseMove(Context& context, const settings::Function& call) {
    TypedArguments bound = getTypedArguments(context, call, {argumentType_RequiredText, argumentType_RequiredNumber});
    if (bound.error) return bound.error;
    const std::string& direction = bound.arguments[0].Text;
    const std::int64_t distance = bound.arguments[1].Integer;
    if (direction == "up") {
        context.device.moveBy({0, -boundInteger(distance, 0, context.screenSizeY - 1, "mouseMove")});
    } else if (direction == "down") {
        context.device.moveBy({0, boundInteger(distance, 0, context.screenSizeY - 1, "mouseMove")});
    } else if (direction == "left") {
        context.device.moveBy({-boundInteger(distance, 0, context.screenSizeX - 1, "mouseMove"), 0});
    } else if (direction == "right") {
        context.device.moveBy({boundInteger(distance, 0, context.screenSizeX - 1, "mouseMove"), 0});
    } else {
        return Error("mouseMove not provided a valid direction");
    }
    return std::nullopt;
}

// Reads the plain argument list rather than typed ones, so the count is checked by hand before
// front() is used, which needs a non-empty list.
MaybeError fnMouseClick(Context& context, const settings::Function& call) {
    const std::vector<std::string> arguments = getArguments(context, call);
    if (arguments.size() != 1) return Error("was not provided 1 argument");
    const std::string& button = arguments.front();
    if (button == "left") {
        context.device.click(input::Button::Left, false);
    } else if (button == "right") {
        context.device.click(input::Button::Right, false);
    } else if (button == "double") {
        context.device.click(input::Button::Left, true);
    } else if (button == "middle") {
        context.device.click(input::Button::Middle, false);
    } else {
        return Error("not provided a valid argument");
    }
    return std::nullopt;
}

// The entry in holds.held is what lets releaseAllHolds find the button later, so pressing and
// recording belong together.
MaybeError fnMouseHold(Context& context, const settings::Function&) {
    context.device.leftButton(true);
    context.holds.held.insert("mouse");
    updateUiModes(context);
    return std::nullopt;
}

// Works without a hold as well: the button is sent up and the erase finds nothing. releaseAllHolds
// uses it for the "mouse" entry.
MaybeError fnMouseRelease(Context& context, const settings::Function&) {
    context.device.leftButton(false);
    context.holds.held.erase("mouse");
    updateUiModes(context);
    return std::nullopt;
}

// Serves both a spoken scroll and each tick of auto scroll, so the limit of 10 notches applies per
// call or per tick.
MaybeError fnMouseScroll(Context& context, const settings::Function& call) {
    TypedArguments bound = getTypedArguments(context, call, {argumentType_RequiredText, argumentType_RequiredNumber});
    if (bound.error) return bound.error;
    const std::string& direction = bound.arguments[0].Text;
    if (direction != "up" && direction != "down") return Error("does not recognize first argument");
    const std::int64_t count = boundInteger(bound.arguments[1].Integer, 0, 10, "mouseScroll");
    // Zero notches scroll nothing.
    if (count > 0) context.device.wheel(direction == "up" ? 1 : -1, count);
    return std::nullopt;
}

// Clears the flag as well as stopping the ticker, since scrollTick goes by the flag. The callers
// refresh the UI.
void stopAutoScroll(Context& context) {
    if (!context.holds.autoScrolling) return;
    context.holds.scrollTicker.stop();
    context.holds.autoScrolling = false;
}

// Checks the arguments first, then stops a running scroll, so a valid call restarts with the new
// interval and arguments while a failed one changes nothing.
MaybeError fnAutoScrollStart(Context& context, const settings::Function& call) {
    TypedArguments bound = getTypedArguments(
        context, call, {argumentType_RequiredText, argumentType_RequiredNumber, argumentType_OptionalNumber});
    if (bound.error) return bound.error;
    stopAutoScroll(context);
    std::int64_t seconds = 5;
    // The optional argument is present only when the list has more than two entries. With 3, the
    // ticker runs at three times autoScrollSecond; without it, at five times.
    if (bound.arguments.size() > 2) seconds = boundInteger(bound.arguments[2].Integer, 1, 100, "autoScrollStart");
    context.holds.scrollTicker.start(context.holds.autoScrollSecond * seconds);
    context.holds.autoScrolling = true;
    // Kept as text because scrollTick passes them on as the fixed arguments of a mouseScroll call,
    // where they are parsed again.
    context.holds.scrollArguments = {bound.arguments[0].Text, bound.arguments[1].Text};
    updateUiModes(context);
    return std::nullopt;
}

MaybeError fnAutoScrollStop(Context& context, const settings::Function&) {
    stopAutoScroll(context);
    updateUiModes(context);
    return std::nullopt;
}

}  // namespace

// The flag check drops a tick that arrives after the scroll has stopped. Otherwise the tick is
// turned into a mouseScroll call, so it obeys the same checks as a spoken one.
void scrollTick(Context& context) {
    if (!context.holds.autoScrolling) return;
    const settings::Function call{
        .Name = "mouseScroll", .FixedArguments = context.holds.scrollArguments, .UtteranceArguments = 0};
    // A tick has no utterance to report to.
    (void)fnMouseScroll(context, call);
}

// Relies on "keyRelease" being in the function map, as at() throws for a missing name. Any name in
// held other than "mouse" is treated as a key.
void releaseAllHolds(Context& context) {
    // The releases erase from held while the loop runs, so it walks a copy.
    const std::set<std::string> names = context.holds.held;
    // A release of a held name cannot fail: the name was checked when it went down.
    for (const std::string& name : names) {
        if (name == "mouse") {
            (void)fnMouseRelease(context, settings::Function{.Name = "mouseRelease"});
        } else {
            // A key goes up as the spoken key release does it, through the keyboard's own function.
            const settings::Function release{.Name = "keyRelease", .FixedArguments = {name}};
            (void)functionMap().at(release.Name)(context, release);
        }
    }
    context.holds.held.clear();
    stopAutoScroll(context);
    // Needed even when nothing was held, because stopping the auto scroll changes the listed
    // states without telling the UI.
    updateUiModes(context);
}

// The functions above have internal linkage, so this table is how other code reaches them. A new
// function needs an entry here before it can be called by name.
void addMouseFunctions(FunctionMap& table) {
    table.insert({
        {"mouseGo", fnMouseGo},
        {"mouseMove", fnMouseMove},
        {"mouseClick", fnMouseClick},
        {"mouseHold", fnMouseHold},
        {"mouseRelease", fnMouseRelease},
        {"mouseScroll", fnMouseScroll},
        {"autoScrollStart", fnAutoScrollStart},
        {"autoScrollStop", fnAutoScrollStop},
    });
}

}  // namespace voxmere::interpreter
