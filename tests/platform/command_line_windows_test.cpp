/*
 * Checks how the program gets its arguments as UTF-8 on Windows, first by splitting given wide
 * command lines and then through the process setup object, which supplies the argc and argv for
 * the rest of the program.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/command_line_windows.h"
#include "platform/process.h"

namespace voxmere::platform {
namespace {

struct CommandLineCase {
    const wchar_t* commandLine;
    std::vector<std::string> arguments;
};

TEST(CommandLineTest, SplitsTheWideCommandLineIntoUtf8Arguments) {
    // Quotes keep spaces inside one argument and are dropped, while a backslash before a quote
    // makes it a literal one. Characters outside ASCII come out as UTF-8, so U+00F6 becomes the
    // bytes C3 B6.
    const CommandLineCase cases[] = {
        {L"voxmere.exe", {"voxmere.exe"}},
        {L"voxmere.exe -verbose --data_dir=data", {"voxmere.exe", "-verbose", "--data_dir=data"}},
        {L"\"C:\\Program Files\\Voxmere\\voxmere.exe\" -data_dir \"C:\\Users\\J\u00F6rg\\Voxmere data\"",
         {"C:\\Program Files\\Voxmere\\voxmere.exe", "-data_dir", "C:\\Users\\J\xC3\xB6rg\\Voxmere data"}},
        {L"voxmere.exe --data_dir \u65E5\u672C", {"voxmere.exe", "--data_dir", "\xE6\x97\xA5\xE6\x9C\xAC"}},
        {L"voxmere.exe \"say \\\"hello\\\"\"", {"voxmere.exe", "say \"hello\""}},
    };
    for (const CommandLineCase& c : cases) {
        EXPECT_EQ(argumentsFromCommandLine(c.commandLine), c.arguments);
    }
}

TEST(CommandLineTest, ProcessSetupHandsOnTheProcessArgumentsNullTerminated) {
    char program[] = "ignored.exe";
    char* argv[] = {program, nullptr};
    ProcessSetup process(1, argv);
    ASSERT_GE(process.argc(), 1);
    // The test program's own command line, not the argv handed in.
    EXPECT_NE(std::string(process.argv()[0]), "ignored.exe");
    // This relies on the test executable having platform_tests in its name or path.
    EXPECT_NE(std::string(process.argv()[0]).find("platform_tests"), std::string::npos);
    // The entry after the last argument must be null, as C and C++ promise for main's argv.
    EXPECT_EQ(process.argv()[process.argc()], nullptr);
}

}  // namespace
}  // namespace voxmere::platform
