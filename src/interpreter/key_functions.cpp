// The keyboard functions: key presses, repeats, holds and releases.

#include "interpreter/arguments.h"
#include "interpreter/function_map.h"
#include "interpreter/keys.h"
#include "interpreter/modes.h"

namespace voxmere::interpreter {

namespace {

// These two names are not in keysAllowed, so key checks that should accept them have to ask here
// as well; fnKeyHold and fnKeyRelease do not, and refuse them.
bool isTextKey(const std::string& name) { return name == tildeKey || name == graveKey; }

// Expects the modifiers first and at most one key, last: "ctrl", "shift", "a" passes, while "a",
// "ctrl" fails because nothing may follow the key. Modifiers alone are simply pressed and let go.
MaybeError fnKeyPress(Context& context, const settings::Function& call) {
    const std::vector<std::string> arguments = getKeyArguments(context, call);
    std::vector<std::string> modifiers;
    std::string key;
    for (const std::string& argument : arguments) {
        if (!key.empty()) return Error("received more than one normal key");
        if (modifiersAllowed().contains(argument)) {
            modifiers.push_back(argument);
        } else if (keysAllowed().contains(argument) || isTextKey(argument)) {
            key = argument;
        } else {
            return Error("did not receive a key to press");
        }
    }
    // Pressing starts only after every argument has been checked, so a refused call leaves no
    // modifier down.
    for (const std::string& modifier : modifiers) context.device.keyToggle(modifier, true);
    if (isTextKey(key)) {
        typeText(context, key);
    } else if (!key.empty()) {
        context.device.keyTap(key);
    }
    for (const std::string& modifier : modifiers) context.device.keyToggle(modifier, false);
    return std::nullopt;
}

// Reads modifiers, then a key, then an optional count: "ctrl", "right", "3" taps the right key
// three times with ctrl down. Without a count the key is tapped once.
MaybeError fnKeyRepeat(Context& context, const settings::Function& call) {
    TypedArguments bound = getTypedArguments(context, call, {argumentType_AllFixedText, argumentType_OptionalNumber});
    if (bound.error) return bound.error;
    std::int64_t count = 1;
    std::vector<std::string> modifiers;
    std::string key;
    for (const functionArgument& argument : bound.arguments) {
        if (!key.empty()) {
            // Once the key is known, what follows is the count. If Integer is not positive, the
            // text is tried as a spoken number, and the result is checked again because it too may
            // be zero or negative.
            count = argument.Integer;
            if (count <= 0) {
                SpokenNumber number = wordsToFloat(context.modes.numbers, context.settings.ArgumentCompletion, {argument.Text});
                if (number.error) return makeError("did not receive a number: {}", argument.Text);
                count = truncateToInteger(number.value);
            }
            if (count <= 0) return makeError("received a non-positive repeat value: {}", argument.Text);
        } else if (modifiersAllowed().contains(argument.Text)) {
            modifiers.push_back(argument.Text);
        } else if (keysAllowed().contains(argument.Text) || isTextKey(argument.Text)) {
            key = argument.Text;
        } else {
            return Error("did not receive a key to press");
        }
    }
    for (const std::string& modifier : modifiers) context.device.keyToggle(modifier, true);
    // With no key the modifiers alone go down and up.
    if (!key.empty()) {
        // A count above 100 is cut without an error: 250 gives 100 presses.
        for (std::int64_t i = 0; i < minInteger(count, 100); ++i) {
            if (isTextKey(key)) {
                typeText(context, key);
            } else {
                context.device.keyTap(key);
            }
            // When pause returns false the loop is left with break, not return, so the modifiers
            // below are still let go.
            if (!pause(context, std::chrono::milliseconds(5))) break;
        }
    }
    for (const std::string& modifier : modifiers) context.device.keyToggle(modifier, false);
    return std::nullopt;
}

// Leaves the key down after the call and records its name in held. Modifiers can be held too,
// since keysAllowed contains them. Holding the same name twice keeps a single entry.
MaybeError fnKeyHold(Context& context, const settings::Function& call) {
    const std::vector<std::string> arguments = getKeyArguments(context, call);
    if (arguments.size() != 1) return Error("did not receive one argument");
    if (!keysAllowed().contains(arguments.front())) return Error("received an unrecognized key name");
    context.device.keyToggle(arguments.front(), true);
    context.holds.held.insert(arguments.front());
    updateUiModes(context);
    return std::nullopt;
}

// Does not ask whether the key is in held: for one that is not, the key-up is still sent and the
// erase changes nothing.
MaybeError fnKeyRelease(Context& context, const settings::Function& call) {
    const std::vector<std::string> arguments = getKeyArguments(context, call);
    if (arguments.size() != 1) return Error("did not receive one argument");
    if (!keysAllowed().contains(arguments.front())) return Error("received an unrecognized key name");
    context.device.keyToggle(arguments.front(), false);
    context.holds.held.erase(arguments.front());
    updateUiModes(context);
    return std::nullopt;
}

}  // namespace

// These names are what interpretWords looks up for each function a command lists; a name missing
// from the table ends the utterance as bad input.
void addKeyFunctions(FunctionMap& table) {
    table.insert({
        {"keyPress", fnKeyPress},
        {"keyRepeat", fnKeyRepeat},
        {"keyHold", fnKeyHold},
        {"keyRelease", fnKeyRelease},
    });
}

}  // namespace voxmere::interpreter
