/*
 * Turns the command line into Flags. parseFlags neither prints nor exits: it returns the flags,
 * the remaining arguments and, where the program should stop, a message with an exit status.
 * parseCommandLine acts on that result, so an unset exitStatus is what lets the program go on.
 */
#include "settings/flags.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <fmt/format.h>

#include "log/gofmt.h"

namespace voxmere::settings {
namespace {

// Only these exact spellings count; others such as "yes" or "tRUE" give no value, which the caller
// can tell from false.
std::optional<bool> parseBool(std::string_view text) {
    for (std::string_view yes : {"1", "t", "T", "TRUE", "true", "True"}) {
        if (text == yes) return true;
    }
    for (std::string_view no : {"0", "f", "F", "FALSE", "false", "False"}) {
        if (text == no) return false;
    }
    return std::nullopt;
}

}  // namespace

std::string flagUsage(const std::string& program) {
    // Flags in name order, each with its help text on an indented line of its own.
    return fmt::format(
        "Usage of {}:\n"
        "  -data_dir string\n"
        "    \tdata directory\n"
        "  -verbose\n"
        "    \ttrue for verbose logging\n"
        "  -version\n"
        "    \tprint the version and exit\n",
        program);
}

FlagParseResult parseFlags(const std::vector<std::string>& arguments) {
    FlagParseResult result;
    const std::string program = arguments.empty() ? std::string() : arguments[0];
    // Each syntax error ends the parsing here, with the usage after the message and exit status 2.
    auto fail = [&](std::string message) {
        result.message = message + "\n" + flagUsage(program);
        result.exitStatus = 2;
        return result;
    };

    std::size_t next = 1;
    while (next < arguments.size()) {
        const std::string& argument = arguments[next];
        // A lone "-" or a word without a dash ends the flags; next is not advanced, so that word
        // is the first of the remaining arguments.
        if (argument.size() < 2 || argument[0] != '-') break;
        std::size_t dashes = 1;
        if (argument[1] == '-') {
            dashes = 2;
            if (argument.size() == 2) {
                // The "--" itself is dropped: after "-- -verbose", the remaining arguments hold
                // "-verbose" as an ordinary word.
                ++next;
                break;
            }
        }
        std::string name = argument.substr(dashes);
        if (name.empty() || name[0] == '-' || name[0] == '=') {
            return fail("bad flag syntax: " + argument);
        }
        ++next;
        std::optional<std::string> value;
        // Splits at the first equals sign, so "-data_dir=a=b" has the value "a=b". "-data_dir="
        // has an empty value, which is not the same as none.
        if (const std::size_t equals = name.find('='); equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }

        if (name == "verbose") {
            // A boolean takes a value only after an equals sign: in "-verbose false" the flag
            // becomes true and "false" ends the flags.
            if (!value) {
                result.flags.Verbose = true;
                continue;
            }
            const std::optional<bool> parsed = parseBool(*value);
            if (!parsed) {
                return fail(fmt::format("invalid boolean value {} for -{}: parse error", log::quote(*value), name));
            }
            result.flags.Verbose = *parsed;
        } else if (name == "data_dir") {
            // Takes the next argument whatever it looks like: "-data_dir -verbose" names a
            // directory "-verbose". Repeating the flag keeps the last value.
            if (!value && next < arguments.size()) value = arguments[next++];
            if (!value) return fail("flag needs an argument: -" + name);
            result.flags.DataDir = *value;
        } else if (name == "version") {
            // Returns at once, so later arguments are not checked; an error in an earlier one has
            // already been reported.
            result.message = fmt::format("{}\n", ProgramNameAndVersion);
            result.messageIsOutput = true;
            result.exitStatus = 0;
            return result;
        } else if (name == "help" || name == "h") {
            result.message = flagUsage(program);
            result.exitStatus = 0;
            return result;
        } else {
            return fail("flag provided but not defined: -" + name);
        }
    }
    // next starts at 1, so with no arguments at all it lies beyond the end; the minimum keeps the
    // range valid.
    result.remaining.assign(arguments.begin() + static_cast<std::ptrdiff_t>(std::min(next, arguments.size())),
                            arguments.end());
    return result;
}

Flags parseCommandLine(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    FlagParseResult result = parseFlags(arguments);
    if (result.exitStatus) {
        std::fputs(result.message.c_str(), result.messageIsOutput ? stdout : stderr);
        // std::_Exit need not flush the streams, so without these calls the message could be lost.
        std::fflush(stderr);
        std::fflush(stdout);
        // At once, as a bad command line asks: other threads may already run and must not be
        // torn down underneath.
        std::_Exit(*result.exitStatus);
    }
    return result.flags;
}

}  // namespace voxmere::settings
