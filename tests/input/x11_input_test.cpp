// The X11 device against a real X server: a window of our own logs what reaches it.
// Run under tests/support/with-xvfb.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "input/input.h"

#include "support/x11_logging_window.h"

namespace voxmere::input {
namespace {

using namespace std::chrono_literals;

class X11Input : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under with-xvfb)";
        auto made = makeDevice();
        ASSERT_TRUE(made) << made.error().message();
        device = std::move(*made);
        // The window is a member and is constructed before SetUp runs, so whether it opened can
        // only be asked here.
        ASSERT_TRUE(window.ready());
    }
    std::unique_ptr<Device> device;
    testing::LoggingWindow window;
};

TEST_F(X11Input, TypesTextIncludingCharactersOffTheKeymap) {
    device->typeText("Hi é€!");
    // é has a keysym of its own, while the euro sign is expected in the Unicode form: 0x01000000
    // plus the code point 0x20AC.
    const std::vector<unsigned long> expected{XK_H, XK_i, XK_space, XK_eacute, 0x010020AC, XK_exclam};
    EXPECT_EQ(window.keysyms(expected.size()), expected);
}

TEST_F(X11Input, TapsNamedKeysWithModifiers) {
    device->keyTap("enter");
    // The second argument holds shift during the tap: "a" arrives as XK_A, and "1" below as
    // XK_exclam.
    device->keyTap("a", true);
    device->keyToggle("ctrl", true);
    device->keyTap("f5");
    device->keyToggle("ctrl", false);
    device->keyTap("audio_rewind");  // a name without a key: nothing
    device->keyTap("1", true);
    const std::vector<unsigned long> expected{XK_Return, XK_A, XK_Control_L, XK_F5, XK_exclam};
    // Asks for one key more than expected, so that an extra one, for instance from audio_rewind,
    // would appear in the comparison instead of staying unread.
    EXPECT_EQ(window.keysyms(expected.size() + 1), expected);
}

TEST_F(X11Input, PointerMovesAndReadsBack) {
    device->moveTo({300, 200});
    EXPECT_EQ(device->pointerPosition(), (Point{300, 200}));
    device->moveBy({-50, 25});
    EXPECT_EQ(device->pointerPosition(), (Point{250, 225}));
    // This holds only on a display of exactly this size, so the X server has to be started with
    // it.
    EXPECT_EQ(device->screenSize(), (Point{1920, 1080}));
}

TEST_F(X11Input, ClicksAndWheel) {
    device->moveTo({500, 500});
    device->click(Button::Left, false);
    device->click(Button::Right, false);
    device->click(Button::Middle, true);
    device->wheel(1, 2);
    device->wheel(-1, 1);
    device->leftButton(true);
    device->leftButton(false);
    // X numbers the buttons 1 left, 2 middle, 3 right, 4 wheel up and 5 wheel down. The double
    // middle click gives 2, 2 and the two notches up give 4, 4; releases are not listed.
    const std::vector<unsigned long> expected{1, 3, 2, 2, 4, 4, 5, 1};
    EXPECT_EQ(window.buttons(expected.size()), expected);
}

TEST_F(X11Input, ReadsTheClipboard) {
    FILE* pipe = popen("xclip -selection clipboard -i", "w");
    ASSERT_NE(pipe, nullptr);
    fputs("clipboard ünïcode", pipe);
    // pclose returns the command's exit status, so a missing xclip fails here and not later as an
    // empty clipboard.
    ASSERT_EQ(pclose(pipe), 0);
    // xclip takes the selection from a child process a moment after the pipe closes.
    Result<std::string> result = device->clipboardText();
    // Only the "empty" error is retried, up to 100 times 20 ms, about two seconds; another error
    // ends the loop at once and is reported below.
    for (int i = 0; i < 100 && !result && result.error().message() == "the clipboard is empty"; ++i) {
        std::this_thread::sleep_for(20ms);
        result = device->clipboardText();
    }
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(*result, "clipboard ünïcode");
}

TEST_F(X11Input, OpensAFileWithTheBrowserCommand) {
    // The process id in the name keeps test runs at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("voxmere-browser-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "help");
    std::ofstream(dir / "help" / "index.html") << "<html></html>";
    const auto previous = std::filesystem::current_path();
    // The pages are opened by relative path, so the working directory must be the one that
    // contains help. It is restored before the assertions, since a failing ASSERT leaves the test
    // at once.
    std::filesystem::current_path(dir);
    const auto stub = dir / "browser.sh";
    // The stub browser writes its first argument to a file, which is how the test learns what was
    // opened. The temporary stream closes at the end of the statement, so the script is complete
    // before it is run.
    std::ofstream(stub) << "#!/bin/sh\necho \"$1\" > " << (dir / "opened").string() << "\n";
    std::filesystem::permissions(stub, std::filesystem::perms::owner_all);
    setenv("BROWSER", stub.c_str(), 1);
    MaybeError error = device->openInBrowser("help/index.html");
    MaybeError missing = device->openInBrowser("help/missing.html");
    std::filesystem::current_path(previous);
    ASSERT_FALSE(error) << error->message();
    EXPECT_TRUE(missing);
    // xdg-open may hand over in the background on a slow machine.
    std::string opened;
    // The file is reopened on each pass because it may not exist yet; 500 passes of 20 ms allow
    // about ten seconds.
    for (int i = 0; i < 500 && opened.empty(); ++i) {
        std::getline(std::ifstream(dir / "opened"), opened);
        if (opened.empty()) std::this_thread::sleep_for(20ms);
    }
    EXPECT_NE(opened.find("help/index.html"), std::string::npos) << opened;
    std::filesystem::remove_all(dir);
}

TEST_F(X11Input, SaysHowToChooseABrowserWhenNoneOpensThePage) {
    const auto dir = std::filesystem::temp_directory_path() / ("voxmere-no-browser-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "help");
    std::ofstream(dir / "help" / "index.html") << "<html></html>";
    // An xdg-open that finds no application, as on a desktop without a browser.
    std::ofstream(dir / "xdg-open") << "#!/bin/sh\nexit 3\n";
    std::filesystem::permissions(dir / "xdg-open", std::filesystem::perms::owner_all);
    // getenv returns null for an unset variable, and a std::string must not be built from null.
    const std::string previousPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    // The directory goes in front, so the stub is found before an installed xdg-open, while the
    // rest of the path still serves other programs.
    setenv("PATH", (dir.string() + ":" + previousPath).c_str(), 1);
    // A BROWSER value would name a command to try; without one the device turns to xdg-open.
    unsetenv("BROWSER");
    MaybeError error = device->openInBrowser("help/index.html");
    // Everything is put back before the assertions, so a failure does not leave later tests with
    // the changed path or directory. The error was already taken and no longer needs the files.
    setenv("PATH", previousPath.c_str(), 1);
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(),
              "no browser opened it (xdg-open failed with status 3); name one in the BROWSER environment variable");
}

}  // namespace
}  // namespace voxmere::input
