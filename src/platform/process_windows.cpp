#include <windows.h>
// After windows.h.
#include <shellapi.h>

#include "platform/command_line_windows.h"
#include "platform/process.h"
#include "platform/utf16.h"

namespace voxmere::platform {

std::vector<std::string> argumentsFromCommandLine(const wchar_t* commandLine) {
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(commandLine, &count);
    if (wide == nullptr) return arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(toUtf8(wide[i]));
    LocalFree(wide);
    return arguments;
}

ProcessSetup::ProcessSetup(int argc, char** argv) {
    arguments_ = argumentsFromCommandLine(GetCommandLineW());
    if (arguments_.empty()) arguments_.assign(argv, argv + argc);
    for (std::string& argument : arguments_) pointers_.push_back(argument.data());
    pointers_.push_back(nullptr);

    // The log writes UTF-8 to standard output; a console shows it right only in code page 65001.
    previousOutputCodePage_ = GetConsoleOutputCP();
    if (previousOutputCodePage_ != 0) SetConsoleOutputCP(CP_UTF8);
}

ProcessSetup::~ProcessSetup() {
    // The console outlives the process; leave it as it was found.
    if (previousOutputCodePage_ != 0) SetConsoleOutputCP(previousOutputCodePage_);
}

}  // namespace voxmere::platform
