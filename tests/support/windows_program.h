#pragma once
// Starting a Windows program from a test and waiting for it (Windows builds only).

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/utf16.h"
#include "support/temporary_directory.h"

namespace voxmere::support {

namespace fs = std::filesystem;

// A program run as a user runs it, its output kept in a file; ended when the test ends.
class Program {
public:
    Program(const std::string& program, const std::string& arguments, const fs::path& workingDirectory) {
        errorFile_ = workingDirectory / (fs::path(program).stem().string() + "-output.txt");
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE errors = CreateFileW(errorFile_.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = errors;
        startup.hStdError = errors;
        std::wstring commandLine = L"\"" + platform::toUtf16(program) + L"\" " + platform::toUtf16(arguments);
        started_ = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                  nullptr, workingDirectory.wstring().c_str(), &startup, &process_);
        CloseHandle(errors);
    }
    ~Program() {
        if (!started_) return;
        if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(process_.hProcess, 99);
            // Its files must be closed before the test directory goes.
            WaitForSingleObject(process_.hProcess, 10000);
        }
        CloseHandle(process_.hProcess);
        CloseHandle(process_.hThread);
    }

    bool started() const { return started_; }

    // The exit status, or STILL_ACTIVE when the program did not end in time.
    DWORD waitForExit(std::chrono::milliseconds limit) {
        if (WaitForSingleObject(process_.hProcess, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) {
            return STILL_ACTIVE;
        }
        DWORD status = 0;
        GetExitCodeProcess(process_.hProcess, &status);
        return status;
    }

    std::string output() const { return readText(errorFile_); }

private:
    fs::path errorFile_;
    PROCESS_INFORMATION process_{};
    bool started_ = false;
};

}  // namespace voxmere::support
