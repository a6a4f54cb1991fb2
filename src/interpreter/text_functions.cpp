// The text functions: typing, casing, joined words, spoken numbers and the clipboard bank.

#include <utility>

#include "interpreter/arguments.h"
#include "interpreter/function_map.h"
#include "interpreter/unicode.h"

namespace voxmere::interpreter {

namespace {

// Works rune by rune, so that line breaks and tabs become key presses instead of typed text. A
// carriage return is dropped, so "a\r\nb" gives a, one enter, then b. With auto spacing on, a
// space is tapped between arguments but not after the last.
MaybeError fnType(Context& context, const settings::Function& call) {
    const std::vector<std::string> arguments = getArguments(context, call);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        for (char32_t rune : decodeUtf8(arguments[i])) {
            if (rune == '\r') continue;
            if (rune == '\n') {
                tapKey(context, "enter");
            } else if (rune == '\t') {
                tapKey(context, "tab");
            } else {
                typeText(context, encodeRune(rune));
            }
        }
        if (i + 1 < arguments.size() && context.states.pAutoSpacing) tapKey(context, "space");
    }
    return std::nullopt;
}

// The first and last arguments always go through toTitle; only those between them are looked up in
// pTitleSkip and, when found there, typed unchanged. With three arguments only the middle one can
// be skipped, with two or fewer none can.
MaybeError fnTitle(Context& context, const settings::Function& call) {
    const std::vector<std::string> arguments = getArguments(context, call);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const bool inner = i != 0 && i + 1 != arguments.size();
        typeText(context, inner && context.states.pTitleSkip.contains(arguments[i]) ? arguments[i] : toTitle(arguments[i]));
        if (i + 1 < arguments.size() && context.states.pAutoSpacing) typeText(context, " ");
    }
    return std::nullopt;
}

// Taps the number's text one character at a time as separate keys: "42" becomes "4", then "2".
MaybeError fnNumber(Context& context, const settings::Function& call) {
    TypedArguments bound = getTypedArguments(context, call, {argumentType_RequiredNumber});
    if (bound.error) return bound.error;
    for (char c : bound.arguments.front().Text) tapKey(context, std::string(1, c));
    return std::nullopt;
}

// Types the one argument that the leading number selects. Entry 0 of the bound arguments is the
// number itself, so positions count from 1 and index the list directly: with three bound entries,
// 1 and 2 are accepted and 3 is an error. Values below 1 are refused before the cast to an
// unsigned index, where a negative one would wrap round.
MaybeError fnContext(Context& context, const settings::Function& call) {
    TypedArguments bound = getTypedArguments(context, call, {argumentType_RequiredNumber, argumentType_OptionalTrailingText});
    if (bound.error) return bound.error;
    const std::int64_t position = bound.arguments.front().Integer;
    if (position < 1) return Error("context provided negative or zero word position");
    if (position >= static_cast<std::int64_t>(bound.arguments.size())) return Error("context not provided enough arguments");
    typeText(context, bound.arguments[static_cast<std::size_t>(position)].Text);
    return std::nullopt;
}

// The first argument is typed as it arrives, not lowered; the later ones go through toTitle, with
// nothing between them.
MaybeError fnCamel(Context& context, const settings::Function& call) {
    const std::vector<std::string> arguments = getArguments(context, call);
    if (arguments.empty()) return Error("did not receive any arguments");
    for (std::size_t i = 0; i < arguments.size(); ++i) typeText(context, i == 0 ? arguments[i] : toTitle(arguments[i]));
    return std::nullopt;
}

MaybeError fnBumpy(Context& context, const settings::Function& call) {
    const std::vector<std::string> arguments = getArguments(context, call);
    if (arguments.empty()) return Error("did not receive any arguments");
    for (const std::string& argument : arguments) typeText(context, toTitle(argument));
    return std::nullopt;
}

// Shared by the snake, kebab and smash functions. The upper-case word counts as a command only in
// first place, where it is consumed and not typed; further on it is typed like any other argument.
// Given alone, it types nothing and the call still succeeds.
MaybeError joined(Context& context, const settings::Function& call, const std::string& separator) {
    std::vector<std::string> arguments = getArguments(context, call);
    if (arguments.empty()) return Error("did not receive any arguments");
    bool upperCase = false;
    std::size_t first = 0;
    if (arguments.front() == context.settings.CaseChangeUpper) {
        upperCase = true;
        first = 1;
    }
    for (std::size_t i = first; i < arguments.size(); ++i) {
        // Compared with first, not 0, so that no separator precedes the first typed word when the
        // command word was consumed.
        if (i > first && !separator.empty()) typeText(context, separator);
        typeText(context, upperCase ? toUpper(arguments[i]) : arguments[i]);
    }
    return std::nullopt;
}

MaybeError fnSnake(Context& context, const settings::Function& call) { return joined(context, call, "_"); }

MaybeError fnKebab(Context& context, const settings::Function& call) { return joined(context, call, "-"); }

MaybeError fnSmash(Context& context, const settings::Function& call) { return joined(context, call, ""); }

MaybeError fnAllCaps(Context& context, const settings::Function& call) {
    const std::vector<std::string> arguments = getArguments(context, call);
    if (arguments.empty()) return Error("did not receive any arguments");
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) typeText(context, " ");
        typeText(context, toUpper(arguments[i]));
    }
    return std::nullopt;
}

// Spells by tapping just the first rune of each argument, with capitals as the starting case. The
// two case words switch the case for the arguments after them and are not tapped themselves. For
// example, a lower call with "alpha", the upper word and "bravo" taps a plain a and then b with
// capitals set.
MaybeError caseChange(Context& context, const settings::Function& call, bool capitals) {
    const std::vector<std::string> arguments = getArguments(context, call);
    if (arguments.empty()) return Error("did not receive any arguments");
    // A case left over from an earlier call overrides this function's own default, and the
    // exchange clears it so that it applies once. The empty-argument check comes first, so a call
    // that fails there leaves it pending.
    if (context.states.pPendingCapitals) capitals = *std::exchange(context.states.pPendingCapitals, std::nullopt);
    for (const std::string& argument : arguments) {
        if (argument == context.settings.CaseChangeUpper) {
            capitals = true;
        } else if (argument == context.settings.CaseChangeLower) {
            capitals = false;
        } else if (!argument.empty()) {
            // An empty fixed argument has no first character: it is skipped.
            const std::u32string runes = decodeUtf8(argument);
            tapKey(context, encodeRune(runes.front()), capitals);
        }
    }
    // A case word in last place has nothing left to act on in this call, so the case is kept in
    // the states for the next upper or lower call, whichever it is.
    if (arguments.back() == context.settings.CaseChangeUpper || arguments.back() == context.settings.CaseChangeLower) {
        context.states.pPendingCapitals = capitals;
    }
    return std::nullopt;
}

MaybeError fnUpper(Context& context, const settings::Function& call) { return caseChange(context, call, true); }

MaybeError fnLower(Context& context, const settings::Function& call) { return caseChange(context, call, false); }

// A name with no bank entry types nothing and is not an error.
MaybeError fnBankPaste(Context& context, const settings::Function& call) {
    const std::vector<std::string> arguments = getArguments(context, call);
    if (arguments.size() != 1) return Error("did not receive one argument");
    const auto& bank = context.states.bank;
    if (auto found = bank.find(arguments.front()); found != bank.end()) typeText(context, found->second);
    return std::nullopt;
}

// The clipboard is read before the bank is touched, so a failed read keeps the old entry under
// that name; a successful one overwrites it.
MaybeError fnBankCopy(Context& context, const settings::Function& call) {
    const std::vector<std::string> arguments = getArguments(context, call);
    if (arguments.size() != 1) return Error("did not receive one argument");
    Result<std::string> clipboard = context.device.clipboardText();
    if (!clipboard) return makeError("could not read the clipboard: {}", clipboard.error());
    context.states.bank[arguments.front()] = std::move(*clipboard);
    return std::nullopt;
}

}  // namespace

void addTextFunctions(FunctionMap& table) {
    table.insert({
        {"type", fnType},
        {"title", fnTitle},
        {"number", fnNumber},
        {"context", fnContext},
        {"camel", fnCamel},
        {"bumpy", fnBumpy},
        {"snake", fnSnake},
        {"kebab", fnKebab},
        {"smash", fnSmash},
        {"allCaps", fnAllCaps},
        {"upper", fnUpper},
        {"lower", fnLower},
        {"bankPaste", fnBankPaste},
        {"bankCopy", fnBankCopy},
    });
}

}  // namespace voxmere::interpreter
