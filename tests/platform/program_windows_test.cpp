#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/utf16.h"
#include "settings/files.h"
#include "support/temporary_directory.h"

namespace voxmere::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The program run as a user runs it; ended when the test ends.
class Program {
public:
    Program(const std::string& arguments, const fs::path& workingDirectory) {
        errorFile_ = workingDirectory / "stderr.txt";
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE errors = CreateFileW(errorFile_.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = errors;
        startup.hStdError = errors;
        std::wstring commandLine = L"\"" + toUtf16(VOXMERE_PROGRAM) + L"\" " + toUtf16(arguments);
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

    std::string output() const { return readAll(errorFile_); }

private:
    fs::path errorFile_;
    PROCESS_INFORMATION process_{};
    bool started_ = false;
};

TEST(ProgramTest, AnUnknownFlagEndsWithTheUsageAndStatusTwo) {
    support::TemporaryDirectory directory;
    Program program("-data_dir data -bogus", directory.path());
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.waitForExit(30s), 2u);
    const std::string output = program.output();
    EXPECT_NE(output.find("flag provided but not defined: -bogus"), std::string::npos) << output;
    EXPECT_NE(output.find("-data_dir"), std::string::npos) << output;
}

// Started with a data directory whose name is not ASCII, the program loads it and logs in its
// starting directory. (Console events cannot be sent under wine without a console; the handler
// has tests of its own.)
TEST(ProgramTest, StartsOnAUtf8DataDirectoryAndLogsInTheStartingDirectory) {
    support::TemporaryDirectory directory;
    const std::string dataDirectory = settings::fromPath(directory.path()) + "\\d\xC3\xA4t\xC3\xA4 \xE6\x97\xA5";
    fs::create_directories(settings::toPath(dataDirectory));
    for (const auto& entry : fs::directory_iterator(VOXMERE_SHIPPED_DATA_DIR)) {
        fs::copy(entry.path(), settings::toPath(dataDirectory) / entry.path().filename(), fs::copy_options::recursive);
    }
#ifdef VOXMERE_TEST_VOSK_MODEL
    fs::copy(VOXMERE_TEST_VOSK_MODEL, settings::toPath(dataDirectory) / "models" / "vosk-model-small-en-us-0.15",
             fs::copy_options::recursive);
#endif
    Program program("-data_dir \"" + dataDirectory + "\"", directory.path());
    ASSERT_TRUE(program.started());

    const fs::path log = directory.path() / "log.txt";
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (readAll(log).find("Ready\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        if (program.waitForExit(50ms) != STILL_ACTIVE) break;
    }
    const std::string started = readAll(log);
    EXPECT_NE(started.find("Change working directory to data directory flag: " + dataDirectory + "\n"),
              std::string::npos)
        << started;
    ASSERT_NE(started.find("Ready\n"), std::string::npos) << started << program.output();

    EXPECT_FALSE(fs::exists(settings::toPath(dataDirectory) / "log.txt"));
    // The help pages went into the data directory of the non-ASCII name.
    EXPECT_TRUE(fs::exists(settings::toPath(dataDirectory + "\\help\\global.html")));

#ifndef VOXMERE_TEST_VOSK_MODEL
    GTEST_SKIP() << "without the speech engine the program ends after its start";
#endif
    // It runs with its toolbar until the toolbar's close button ends it in order.
    EXPECT_EQ(program.waitForExit(0ms), STILL_ACTIVE);
    HWND toolbar = nullptr;
    while (std::chrono::steady_clock::now() < deadline) {
        toolbar = FindWindowW(L"primaryWindowClass", L"Voxmere Voice");
        if (toolbar != nullptr && IsWindowVisible(toolbar)) break;
        Sleep(50);
    }
    ASSERT_NE(toolbar, nullptr) << readAll(log);
    HWND closeButton = GetDlgItem(toolbar, 104);
    ASSERT_NE(closeButton, nullptr);
    PostMessageW(toolbar, WM_COMMAND, MAKEWPARAM(104, STN_CLICKED), reinterpret_cast<LPARAM>(closeButton));
    EXPECT_EQ(program.waitForExit(30s), 0u) << readAll(log);
    const std::string ended = readAll(log);
    EXPECT_NE(ended.find("Win32: close button clicked\n"), std::string::npos) << ended;
    EXPECT_NE(ended.find("Win32: WM_DESTROY for primary window\n"), std::string::npos) << ended;
}

}  // namespace
}  // namespace voxmere::platform
