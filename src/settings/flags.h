#pragma once
// The command line, read the way Go programs read theirs: -flag or --flag, the value after "="
// or as the next argument, boolean flags without a value, parsing ends at the first argument
// that is not a flag or after "--".

#include <optional>
#include <string>
#include <vector>

namespace voxmere::settings {

// What "voxmere --version" prints, and the setup window's About line shows.
inline constexpr const char* ProgramNameAndVersion = "Voxmere Voice " VOXMERE_VERSION;

struct Flags {
    bool Verbose = false;
    std::string DataDir;
};

struct FlagParseResult {
    Flags flags;
    // Set when the process must end at once with this status (2 for a bad command line, 0 after
    // a request for help); `message` then holds what goes to standard error.
    std::optional<int> exitStatus;
    std::string message;
    // Whether the message is the answer asked for (the version), which goes to standard output.
    bool messageIsOutput = false;
    // The arguments after the flags.
    std::vector<std::string> remaining;
};

// The usage text for the program name as it was called.
std::string flagUsage(const std::string& program);

// arguments[0] is the program name.
FlagParseResult parseFlags(const std::vector<std::string>& arguments);

// Parses the process's command line; prints the message and ends the process where the result
// says so.
Flags parseCommandLine(int argc, char** argv);

}  // namespace voxmere::settings
