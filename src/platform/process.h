#pragma once
// What the entry point sets up before anything else: the command-line arguments as UTF-8 and a
// console that shows the program's UTF-8 output as such.

#include <string>
#include <vector>

namespace voxmere::platform {

class ProcessSetup {
public:
    // On Windows the C runtime's argv is in the ANSI code page; the arguments are taken from the
    // wide command line instead and argc/argv are only used elsewhere.
    ProcessSetup(int argc, char** argv);
    ~ProcessSetup();
    ProcessSetup(const ProcessSetup&) = delete;
    ProcessSetup& operator=(const ProcessSetup&) = delete;

    int argc() const { return static_cast<int>(arguments_.size()); }
    // NULL-terminated like the C runtime's; valid while this object lives.
    char** argv() { return pointers_.data(); }

private:
    std::vector<std::string> arguments_;
    std::vector<char*> pointers_;
    // Only Windows changes the console's code page and puts it back.
    [[maybe_unused]] unsigned int previousOutputCodePage_ = 0;
};

}  // namespace voxmere::platform
