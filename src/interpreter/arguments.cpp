/*
 * Turns a function call from a mode file into its argument list: the fixed arguments come first,
 * and the rest are taken off the front of the utterance, so what stays there is left for later
 * interpretation. getArguments takes plain words, getKeyArguments takes key names, and
 * getTypedArguments walks a list of expected types and converts numbers. Arguments taken from
 * speech are also put in utteranceInfoArguments. A count of 100 or more makes a call open-ended,
 * and the completion word from the settings can then end it early.
 */
#include "interpreter/arguments.h"

#include "interpreter/keys.h"
#include "log/log.h"

namespace voxmere::interpreter {

std::vector<std::string> getArguments(Context& context, const settings::Function& call) {
    std::vector<std::string> arguments = call.FixedArguments;
    const bool openEnded = call.UtteranceArguments >= 100;
    for (std::int64_t i = 0; i < call.UtteranceArguments; ++i) {
        // Running out of words is no error here, so a caller that needs a certain number of
        // arguments must check it.
        if (context.utterance.pWords.size() == 0) break;
        std::string word = context.utterance.pWords.pop(true);
        // Recorded before the completion test, so the history shows the completion word although
        // it is not passed on as an argument.
        context.utterance.utteranceInfoArguments.push_back(word);
        if (openEnded && word == context.settings.ArgumentCompletion) break;
        arguments.push_back(std::move(word));
    }
    return arguments;
}

std::vector<std::string> getKeyArguments(Context& context, const settings::Function& call) {
    std::vector<std::string> arguments = call.FixedArguments;
    const bool openEnded = call.UtteranceArguments >= 100;
    for (std::int64_t i = 0; i < call.UtteranceArguments && context.utterance.pWords.size() > 0; ++i) {
        // Read again on each pass, because the previous key may have used up several words. The
        // loop condition keeps the list from being empty, so front() is valid.
        const std::vector<std::string> words = context.utterance.pWords.lowerWords();
        if (openEnded && words.front() == context.settings.ArgumentCompletion) {
            context.utterance.utteranceInfoArguments.push_back(context.utterance.pWords.pop(true));
            break;
        }
        SpokenKey key = spokenKeyName(words);
        context.utterance.pWords.drop(key.words);
        context.utterance.utteranceInfoArguments.push_back(key.name);
        arguments.push_back(std::move(key.name));
    }
    return arguments;
}

namespace {
functionArgument numberArgument(const SpokenNumber& number) {
    return functionArgument{.Text = number.text, .Integer = truncateToInteger(number.value), .Float = number.value};
}
}  // namespace

// Each pass settles one argument: pick its type, decide whether it comes from the mode file or the
// utterance, then convert and store it. With RequiredText and OptionalTrailingText, one fixed
// argument and a count of 100, the first text is the fixed one and each later pass takes one
// spoken word. On an error, words already taken are not put back.
TypedArguments getTypedArguments(Context& context, const settings::Function& call, const std::vector<argumentType>& types) {
    TypedArguments out;
    auto& arguments = out.arguments;
    bool fixed = true;
    bool required = false;
    bool numeric = false;
    bool trailing = false;
    std::size_t fixedArguments = 0;
    std::int64_t utteranceArguments = 0;
    argumentType currentType = argumentType_Unspecified;
    std::size_t nextType = 0;
    const std::size_t fixedCount = call.FixedArguments.size();

    while (true) {
        // Once the types run out, OptionalTrailingText stays in force and repeats; after any other
        // last type the call is complete.
        if (nextType < types.size()) {
            currentType = types[nextType++];
        } else if (currentType != argumentType_OptionalTrailingText) {
            // Fixed arguments still unused here mean that the mode file gives more than the
            // function expects.
            if (fixedArguments != fixedCount) out.error = Error("received inconsistent number of fixed arguments");
            return out;
        }
        if (currentType == argumentType_AllFixedText) {
            for (; fixedArguments < fixedCount; ++fixedArguments) {
                arguments.push_back(functionArgument{.Text = call.FixedArguments[fixedArguments]});
            }
            continue;
        }
        switch (currentType) {
            case argumentType_RequiredText: required = true; numeric = false; break;
            case argumentType_RequiredNumber: required = true; numeric = true; break;
            case argumentType_OptionalText: required = false; numeric = false; break;
            case argumentType_OptionalNumber: required = false; numeric = true; break;
            case argumentType_OptionalTrailingText: required = false; trailing = true; numeric = false; break;
            default: break;
        }
        if (fixedArguments >= fixedCount) fixed = false;
        if (!fixed) {
            if (context.utterance.pWords.size() == 0) {
                if (required) out.error = Error("not provided enough utterance arguments");
                return out;
            }
            // An optional argument may be absent, so reaching the mode file's count ends the list
            // without an error.
            if (!required && utteranceArguments == call.UtteranceArguments) return out;
        }
        // A required argument is still due though the call's whole allowance is used: with one
        // fixed argument and a count of 1, a third required type arrives here with 2 arguments and
        // fails, even if more words were spoken.
        if (required && static_cast<std::int64_t>(arguments.size()) ==
                            static_cast<std::int64_t>(fixedCount) + call.UtteranceArguments) {
            out.error = Error("not provided enough arguments in settings file");
            return out;
        }
        // The completion word ends the trailing words and is spent with them: the rest of the
        // utterance is interpreted afresh, and the word itself is never typed.
        if (!fixed && trailing && call.UtteranceArguments >= 100 && context.utterance.pWords.size() > 0 &&
            context.utterance.pWords.peak(1) == context.settings.ArgumentCompletion) {
            context.utterance.pWords.pop(true);
            return out;
        }
        if (fixed) {
            const std::string& argument = call.FixedArguments[fixedArguments];
            if (numeric) {
                SpokenNumber number = wordsToFloat(context.modes.numbers, context.settings.ArgumentCompletion, {argument});
                if (number.error) {
                    out.error = number.numberRefused
                                    ? makeError("could not use the fixed number {}: {}", argument, *number.error)
                                    : makeError("provided a non-number fixed argument: {}", argument);
                    return out;
                }
                arguments.push_back(numberArgument(number));
            } else {
                arguments.push_back(functionArgument{.Text = argument});
            }
            ++fixedArguments;
        } else {
            if (numeric) {
                SpokenNumber number = wordsToFloat(context.modes.numbers, context.settings.ArgumentCompletion,
                                                   context.utterance.pWords.lowerWords());
                // The words are dropped only after a successful conversion, so the message can
                // still list them.
                if (number.error) {
                    out.error = number.numberRefused
                                    ? makeError("could not use the spoken number: {}", *number.error)
                                    : makeError("provided a non-number utterance argument: {}",
                                                log::list(context.utterance.pWords.remaining()));
                    return out;
                }
                arguments.push_back(numberArgument(number));
                // One number may span several words, yet it counts as one utterance argument.
                context.utterance.pWords.drop(static_cast<std::size_t>(number.wordsUsed));
            } else {
                arguments.push_back(functionArgument{.Text = context.utterance.pWords.pop(true)});
            }
            context.utterance.utteranceInfoArguments.push_back(arguments.back().Text);
            ++utteranceArguments;
        }
    }
}

}  // namespace voxmere::interpreter
