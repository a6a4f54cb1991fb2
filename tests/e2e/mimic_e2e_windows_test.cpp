// The whole Windows program under wine, fed by voxmere-mimic.exe over its named pipe: phrases
// type into a window this test owns and open, narrow and close the grid.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/eventually.h"
#include "support/shipped_data.h"
#include "support/temporary_directory.h"
#include "support/window_messages.h"
#include "support/windows_program.h"

namespace voxmere {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using support::Program;
using support::readText;

std::wstring gTyped;

LRESULT CALLBACK recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CHAR) {
        gTyped += static_cast<wchar_t>(wParam);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The test's own window takes its messages while the test waits.
bool eventually(const std::function<bool()>& condition, std::chrono::seconds limit = 30s) {
    return support::eventually(condition, limit, [] { support::pumpWindowMessages(20ms); });
}

class WindowsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        data = directory.path() / "data";
        fs::copy(VOXMERE_DATA_DIR, data, fs::copy_options::recursive);
        // The tiny test model stands in where the settings expect a Vosk model.
        fs::copy(VOXMERE_TEST_VOSK_MODEL, data / "models" / "vosk-model-small-en-us-0.15", fs::copy_options::recursive);
        support::useVoskRecognizer(data);

        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = recordingProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"VoxmereEndToEnd";
        RegisterClassW(&windowClass);
        window = CreateWindowExW(0, L"VoxmereEndToEnd", L"end to end", WS_POPUP | WS_VISIBLE, 100, 200, 800, 600,
                                 nullptr, nullptr, windowClass.hInstance, nullptr);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        if (window) DestroyWindow(window);
    }

    // Keys reach only the focused window: bring ours to the front and wait until it is there.
    void focus() {
        ASSERT_TRUE(eventually([&] {
            SetForegroundWindow(window);
            SetFocus(window);
            return GetForegroundWindow() == window && GetFocus() == window;
        })) << "the test window never came to the front";
    }

    DWORD mimic(const std::string& phrase) {
        Program tool(VOXMERE_MIMIC, "\"" + phrase + "\"", directory.path());
        EXPECT_TRUE(tool.started());
        DWORD status = STILL_ACTIVE;
        // The program answers on the window thread's schedule: keep this thread's window served.
        eventually([&] {
            status = tool.waitForExit(0ms);
            return status != STILL_ACTIVE;
        });
        return status;
    }

    std::string log() const { return readText(directory.path() / "log.txt"); }

    support::TemporaryDirectory directory;
    fs::path data;
    HWND window = nullptr;
};

TEST_F(WindowsEndToEnd, PhrasesTypeAndDriveTheGrid) {
    Program program(VOXMERE_PROGRAM, "-data_dir \"" + data.string() + "\"", directory.path());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(eventually([&] { return log().find("Mimic: listening on") != std::string::npos; })) << log()
                                                                                                  << program.output();
    ASSERT_TRUE(eventually([&] { return log().find("Ready\n") != std::string::npos; })) << log();
    HWND toolbar = nullptr;
    ASSERT_TRUE(eventually([&] {
        toolbar = FindWindowW(L"primaryWindowClass", L"Voxmere Voice");
        return toolbar != nullptr && IsWindowVisible(toolbar);
    })) << log();
    focus();

    gTyped.clear();
    EXPECT_EQ(mimic("Hello there."), 0u);
    EXPECT_TRUE(eventually([] { return gTyped.size() >= 12; })) << log();
    EXPECT_EQ(gTyped, L"hello there ");
    EXPECT_NE(log().find("Mimic: \"Hello there.\""), std::string::npos) << log();

    HWND guide = FindWindowW(L"guideWindowClass", L"Voxmere Voice Guide");
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(mimic("mouse grid"), 0u);
    ASSERT_TRUE(eventually([&] { return IsWindowVisible(guide) != 0; })) << log();
    // The overlay leaves the keyboard where it was.
    EXPECT_EQ(GetForegroundWindow(), window);
    EXPECT_EQ(mimic("spot three"), 0u);
    EXPECT_TRUE(eventually([&] { return log().find("Win32: WM_VOXMERE_UPDATE_GUIDE\n") != std::string::npos; }));
    POINT pointer{};
    EXPECT_TRUE(eventually([&] {
        GetCursorPos(&pointer);
        return pointer.x == 1600 && pointer.y == 180;
    })) << pointer.x << "," << pointer.y;
    EXPECT_EQ(mimic("guide done"), 0u);
    EXPECT_TRUE(eventually([&] { return !IsWindowVisible(guide); })) << log();
    EXPECT_TRUE(eventually([&] { return log().find("UI: guide window closed\n") != std::string::npos; }));

    // The toolbar's close button ends the program in order.
    PostMessageW(toolbar, WM_COMMAND, MAKEWPARAM(104, STN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(toolbar, 104)));
    EXPECT_EQ(program.waitForExit(30s), 0u) << log();
    EXPECT_NE(log().find("Done\n"), std::string::npos) << log();
}

}  // namespace
}  // namespace voxmere
