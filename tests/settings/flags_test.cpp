/*
 * Feeds command lines to parseFlags and checks the record it returns: either the flags and
 * remaining arguments, or an exit status with the message to print. Accepted and refused command
 * lines are tables of parameterized cases, and the version flag has a test of its own. An empty
 * exitStatus means that the program goes on, so each test checks it before looking at the rest.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "settings/flags.h"

namespace voxmere::settings {
namespace {

// Compared byte for byte, including the four spaces and tab before each description. "prog" is the
// first argument the tests pass.
const std::string usage =
    "Usage of prog:\n"
    "  -data_dir string\n"
    "    \tdata directory\n"
    "  -verbose\n"
    "    \ttrue for verbose logging\n"
    "  -version\n"
    "    \tprint the version and exit\n";

// A command line without the program name, and the flags and leftover arguments it must give.
struct FlagCase {
    std::vector<std::string> arguments;
    bool verbose;
    std::string dataDir;
    std::vector<std::string> remaining;
};

// Test names show the command line instead of the record's bytes.
void printArguments(const std::vector<std::string>& arguments, std::ostream* out) {
    *out << "prog";
    for (const std::string& argument : arguments) *out << ' ' << argument;
}

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of the
// type it prints.
void PrintTo(const FlagCase& flagCase, std::ostream* out) { printArguments(flagCase.arguments, out); }

class FlagParsing : public ::testing::TestWithParam<FlagCase> {};

TEST_P(FlagParsing, ReadsTheFlags) {
    // parseFlags expects the program name in front, as in argv.
    std::vector<std::string> arguments{"prog"};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    const FlagParseResult result = parseFlags(arguments);
    ASSERT_FALSE(result.exitStatus) << result.message;
    EXPECT_EQ(result.flags.Verbose, GetParam().verbose);
    EXPECT_EQ(result.flags.DataDir, GetParam().dataDir);
    EXPECT_EQ(result.remaining, GetParam().remaining);
}

// Parsing stops at the first argument that is not a flag. "x" and a lone "-" stay in the remaining
// arguments, while the first "--" is dropped: "-verbose -- -- x" leaves "--" and "x". When a flag
// is repeated, the last value wins.
INSTANTIATE_TEST_SUITE_P(
    Accepted, FlagParsing,
    ::testing::Values(FlagCase{{}, false, "", {}}, FlagCase{{"-verbose"}, true, "", {}},
                      FlagCase{{"--verbose"}, true, "", {}}, FlagCase{{"-verbose=false"}, false, "", {}},
                      FlagCase{{"-verbose=true", "-verbose=0"}, false, "", {}},
                      FlagCase{{"--verbose=T"}, true, "", {}}, FlagCase{{"-data_dir", "d"}, false, "d", {}},
                      FlagCase{{"--data_dir", "d"}, false, "d", {}}, FlagCase{{"-data_dir=d e"}, false, "d e", {}},
                      FlagCase{{"--data_dir="}, false, "", {}},
                      // The value after the flag is taken even when it looks like a flag.
                      FlagCase{{"-data_dir", "-verbose"}, false, "-verbose", {}},
                      FlagCase{{"-data_dir=a", "-data_dir=b"}, false, "b", {}},
                      // A boolean flag never takes the next argument as its value.
                      FlagCase{{"-verbose", "false"}, true, "", {"false"}},
                      FlagCase{{"x", "-verbose"}, false, "", {"x", "-verbose"}},
                      FlagCase{{"-", "-verbose"}, false, "", {"-", "-verbose"}},
                      FlagCase{{"--", "-verbose"}, false, "", {"-verbose"}},
                      FlagCase{{"-verbose", "--", "--", "x"}, true, "", {"--", "x"}}));

// A command line that must end the program, with its exit status and the whole message.
struct FailureCase {
    std::vector<std::string> arguments;
    int status;
    std::string message;
};

void PrintTo(const FailureCase& failureCase, std::ostream* out) { printArguments(failureCase.arguments, out); }

class FlagFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FlagFailures, EndWithUsage) {
    std::vector<std::string> arguments{"prog"};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    const FlagParseResult result = parseFlags(arguments);
    ASSERT_TRUE(result.exitStatus);
    // Asking for help ends with status 0 and a bad command line with 2, though both print the
    // usage.
    EXPECT_EQ(*result.exitStatus, GetParam().status);
    EXPECT_EQ(result.message, GetParam().message);
    // Even the help that was asked for is not marked as output; only the version is.
    EXPECT_FALSE(result.messageIsOutput);
}

// The first problem decides: in "-verbose -x -h" the unknown -x is reported and -h is never
// reached. An unknown flag is named with one dash even when two were typed, but a syntax error
// quotes the argument as it was given.
INSTANTIATE_TEST_SUITE_P(
    Refused, FlagFailures,
    ::testing::Values(
        FailureCase{{"-x"}, 2, "flag provided but not defined: -x\n" + usage},
        FailureCase{{"--data-dir=d"}, 2, "flag provided but not defined: -data-dir\n" + usage},
        FailureCase{{"-Verbose"}, 2, "flag provided but not defined: -Verbose\n" + usage},
        FailureCase{{"-verbose", "-x", "-h"}, 2, "flag provided but not defined: -x\n" + usage},
        FailureCase{{"-data_dir"}, 2, "flag needs an argument: -data_dir\n" + usage},
        FailureCase{{"-verbose=maybe"}, 2, "invalid boolean value \"maybe\" for -verbose: parse error\n" + usage},
        FailureCase{{"---verbose"}, 2, "bad flag syntax: ---verbose\n" + usage},
        FailureCase{{"-=x"}, 2, "bad flag syntax: -=x\n" + usage}, FailureCase{{"-h"}, 0, usage},
        FailureCase{{"-help"}, 0, usage}, FailureCase{{"--help"}, 0, usage}, FailureCase{{"-h=1"}, 0, usage}));

TEST(FlagVersion, PrintsTheBuildsVersionToStandardOutputAndEnds) {
    for (const char* flag : {"-version", "--version"}) {
        // The unknown -x after the version flag would give status 2 if parsing went on, so status
        // 0 shows that it stops there.
        const FlagParseResult result = parseFlags({"prog", "-verbose", flag, "-x"});
        ASSERT_TRUE(result.exitStatus) << flag;
        EXPECT_EQ(*result.exitStatus, 0);
        EXPECT_EQ(result.message, std::string("Voxmere Voice ") + VOXMERE_VERSION + "\n");
        EXPECT_TRUE(result.messageIsOutput);
    }
}

}  // namespace
}  // namespace voxmere::settings
