#pragma once
// How a built-in function collects its arguments: the fixed ones of the mode file, then words
// from the front of the utterance, each word taken recorded for the history line.

#include <cstdint>
#include <string>
#include <vector>

#include "error/error.h"
#include "interpreter/context.h"
#include "settings/settings_data.h"

namespace voxmere::interpreter {

// The kind of one expected argument; the names and values are those mode-file authors read of.
enum argumentType : int {
    argumentType_Unspecified = 0,
    argumentType_AllFixedText = 1,
    argumentType_RequiredText = 2,
    argumentType_RequiredNumber = 3,
    argumentType_OptionalText = 4,
    argumentType_OptionalNumber = 5,
    argumentType_OptionalTrailingText = 6,
};

struct functionArgument {
    std::string Text;
    std::int64_t Integer = 0;
    double Float = 0;
};

struct [[nodiscard]] TypedArguments {
    std::vector<functionArgument> arguments;
    MaybeError error;
};

[[nodiscard]] std::vector<std::string> getArguments(Context& context, const settings::Function& call);
// As getArguments, but each utterance argument is one key name, which may be said as several
// words ("f four", "page down"); the key name is what the history records.
[[nodiscard]] std::vector<std::string> getKeyArguments(Context& context, const settings::Function& call);
TypedArguments getTypedArguments(Context& context, const settings::Function& call,
                                 const std::vector<argumentType>& types);

}  // namespace voxmere::interpreter
