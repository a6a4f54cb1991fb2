// The mouse functions, auto scroll and the release of every hold.

#include "interpreter/interpreter.h"

namespace voxmere::interpreter {

// Takes a number, a word and a number. The word between the coordinates must be there but its
// value is not used, so y is argument 2, not 1.
MaybeError Interpreter::fnMouseGo(const settings::Function& call) {
    TypedArguments bound =
        getTypedArguments(call, {argumentType_RequiredNumber, argumentType_RequiredText, argumentType_RequiredNumber});
    if (bound.error) return bound.error;
    // Pixels count from 0, so the upper limit is one less than the size: 1919 for a width of 1920.
    const std::int64_t x = boundInteger(bound.arguments[0].Integer, 0, screenSizeX - 1, "mouseGo");
    const std::int64_t y = boundInteger(bound.arguments[2].Integer, 0, screenSizeY - 1, "mouseGo");
    device.moveTo({x, y});
    return std::nullopt;
}

// The distance is bounded as a positive number and only then given its sign, so the same range
// serves both directions. Up and left are negative because y grows downwards and x to the right.
MaybeError Interpreter::fnMouseMove(const settings::Function& call) {
    TypedArguments bound = getTypedArguments(call, {argumentType_RequiredText, argumentType_RequiredNumber});
    if (bound.error) return bound.error;
    const std::string& direction = bound.arguments[0].Text;
    const std::int64_t distance = bound.arguments[1].Integer;
    if (direction == "up") {
        device.moveBy({0, -boundInteger(distance, 0, screenSizeY - 1, "mouseMove")});
    } else if (direction == "down") {
        device.moveBy({0, boundInteger(distance, 0, screenSizeY - 1, "mouseMove")});
    } else if (direction == "left") {
        device.moveBy({-boundInteger(distance, 0, screenSizeX - 1, "mouseMove"), 0});
    } else if (direction == "right") {
        device.moveBy({boundInteger(distance, 0, screenSizeX - 1, "mouseMove"), 0});
    } else {
        return Error("mouseMove not provided a valid direction");
    }
    return std::nullopt;
}

MaybeError Interpreter::fnMouseClick(const settings::Function& call) {
    const std::vector<std::string> arguments = getArguments(call);
    if (arguments.size() != 1) return Error("was not provided 1 argument");
    const std::string& button = arguments.front();
    if (button == "left") {
        device.click(input::Button::Left, false);
    } else if (button == "right") {
        device.click(input::Button::Right, false);
    } else if (button == "double") {
        // A double click is the left button with the second argument set to true.
        device.click(input::Button::Left, true);
    } else if (button == "middle") {
        device.click(input::Button::Middle, false);
    } else {
        return Error("not provided a valid argument");
    }
    return std::nullopt;
}

// Records the hold under the name "mouse", which releaseAllHolds looks for and statesList shows as
// HOLD-mouse. Holding twice keeps one entry.
MaybeError Interpreter::fnMouseHold(const settings::Function&) {
    device.leftButton(true);
    held.insert("mouse");
    updateUiModes();
    return std::nullopt;
}

// Sends the button up even when no hold is recorded; erasing an absent name does nothing.
MaybeError Interpreter::fnMouseRelease(const settings::Function&) {
    device.leftButton(false);
    held.erase("mouse");
    updateUiModes();
    return std::nullopt;
}

MaybeError Interpreter::fnMouseScroll(const settings::Function& call) {
    TypedArguments bound = getTypedArguments(call, {argumentType_RequiredText, argumentType_RequiredNumber});
    if (bound.error) return bound.error;
    const std::string& direction = bound.arguments[0].Text;
    // Checked here because the wheel call below treats anything but "up" as down.
    if (direction != "up" && direction != "down") return Error("does not recognize first argument");
    const std::int64_t count = boundInteger(bound.arguments[1].Integer, 0, 10, "mouseScroll");
    // Zero notches scroll nothing.
    if (count > 0) device.wheel(direction == "up" ? 1 : -1, count);
    return std::nullopt;
}

// Does nothing when no scroll is running, so callers need not check. It leaves the UI update to
// them.
void Interpreter::stopAutoScroll() {
    if (!autoScrolling) return;
    scrollTicker.stop();
    autoScrolling = false;
}

MaybeError Interpreter::fnAutoScrollStart(const settings::Function& call) {
    TypedArguments bound = getTypedArguments(
        call, {argumentType_RequiredText, argumentType_RequiredNumber, argumentType_OptionalNumber});
    if (bound.error) return bound.error;
    // Comes after the argument check, so a call with bad arguments leaves a running scroll alone.
    // A valid one replaces it.
    stopAutoScroll();
    // Five seconds between ticks unless a third argument gives 1 to 100.
    std::int64_t seconds = 5;
    if (bound.arguments.size() > 2) seconds = boundInteger(bound.arguments[2].Integer, 1, 100, "autoScrollStart");
    scrollTicker.start(autoScrollSecond * seconds);
    autoScrolling = true;
    scrollArguments = {bound.arguments[0].Text, bound.arguments[1].Text};
    updateUiModes();
    return std::nullopt;
}

MaybeError Interpreter::fnAutoScrollStop(const settings::Function&) {
    stopAutoScroll();
    updateUiModes();
    return std::nullopt;
}

void Interpreter::releaseAllHolds() {
    // A copy, because each release erases its name from held, which would invalidate an iteration
    // over held itself.
    const std::set<std::string> names = held;
    for (const std::string& name : names) {
        if (name == "mouse") {
            (void)fnMouseRelease(settings::Function{.Name = "mouseRelease"});
        } else {
            (void)fnKeyRelease(settings::Function{.Name = "keyRelease", .FixedArguments = {name}});
        }
    }
    // Drops any name whose release failed, since the results above are ignored.
    held.clear();
    stopAutoScroll();
    updateUiModes();
}

}  // namespace voxmere::interpreter
