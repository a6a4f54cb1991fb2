// The real program on a private X display, driven by voxmere-mimic instead of a microphone.
// Run under tests/support/with-xvfb.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include <stb_image.h>

#include "input/input.h"
#include "interpreter/screenshot/capture.h"
#include "ui/geometry.h"

#include "support/eventually.h"
#include "support/program_under_test.h"
#include "support/screen_pixels.h"
#include "support/x11_client.h"
#include "support/x11_logging_window.h"

namespace voxmere::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using support::eventually;
using support::readText;
using support::writeText;
using support::pixel;
using support::Rgb;
using support::XClient;

const fs::path artifacts = VOXMERE_TEST_ARTIFACTS;

// The screen now; kept as artifacts/e2e/<name>.png.
screenshot::Image capture(const std::string& name) { return support::capture(artifacts, name); }

const Rgb labelYellow{255, 255, 128};
const Rgb white{255, 255, 255};

// Runs the program with the arguments in the directory and environment of the test; returns
// its exit status.
int run(const std::vector<std::string>& arguments) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The first program on the PATH with this name, or empty.
fs::path onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream directories(path ? path : "");
    std::string directory;
    while (std::getline(directories, directory, ':')) {
        const fs::path candidate = fs::path(directory) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// A black window over the whole screen, above the toolbar, showing white filled rectangles
// (clear features for the screen analysis) and recording where it is clicked.
class SceneWindow {
public:
    SceneWindow(XClient& x, std::vector<ui::ControlRectangle> rectangles) : x_(x), rectangles_(std::move(rectangles)) {
        Display* d = x_.display;
        window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1920, 1080, 0, 0, BlackPixel(d, DefaultScreen(d)));
        XSetWindowAttributes attributes;
        attributes.override_redirect = True;
        XChangeWindowAttributes(d, window_, CWOverrideRedirect, &attributes);
        XSelectInput(d, window_, ButtonPressMask | ExposureMask);
        gc_ = XCreateGC(d, window_, 0, nullptr);
        XSetForeground(d, gc_, WhitePixel(d, DefaultScreen(d)));
        XMapRaised(d, window_);
        XSync(d, False);
        draw();
    }
    ~SceneWindow() {
        XFreeGC(x_.display, gc_);
        XDestroyWindow(x_.display, window_);
        XSync(x_.display, False);
    }
    SceneWindow(const SceneWindow&) = delete;
    SceneWindow& operator=(const SceneWindow&) = delete;

    void raise() {
        XRaiseWindow(x_.display, window_);
        draw();
    }

    // Handles what has arrived: repaints on exposure, records button presses (button, x, y).
    const std::vector<std::array<int, 3>>& clicks() {
        while (XPending(x_.display)) {
            XEvent event;
            XNextEvent(x_.display, &event);
            if (event.type == Expose) draw();
            if (event.type == ButtonPress) {
                clicks_.push_back({static_cast<int>(event.xbutton.button), event.xbutton.x_root, event.xbutton.y_root});
            }
        }
        return clicks_;
    }

private:
    void draw() {
        for (const auto& r : rectangles_) {
            XFillRectangle(x_.display, window_, gc_, r.x, r.y, static_cast<unsigned>(r.w), static_cast<unsigned>(r.h));
        }
        XSync(x_.display, False);
    }

    XClient& x_;
    std::vector<ui::ControlRectangle> rectangles_;
    Window window_ = 0;
    GC gc_ = nullptr;
    std::vector<std::array<int, 3>> clicks_;
};

std::vector<unsigned long> keysymsOf(const std::string& ascii) {
    std::vector<unsigned long> out;
    for (char c : ascii) out.push_back(static_cast<unsigned char>(c));
    return out;
}

class EndToEnd : public ::testing::Test, protected support::ProgramUnderTest {
protected:
    EndToEnd() : ProgramUnderTest(VOXMERE_PROGRAM) {}

    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under with-xvfb)";
        writeText(data / "config" / "settings.yaml",
              "microphoneThreshold: 1000\nutteranceGapMilliseconds: 500\nrecognizer: vosk\n"
              "voskRecognizerConfig:\n  model: " VOXMERE_TEST_VOSK_MODEL "\nargumentCompletion: done\n"
              "caseChangeUpper: upper\ncaseChangeLower: lower\ntitleSkip: [the]\n");
        writeText(data / "config" / "numbers.yaml",
              "numberWords:\n  - word: one\n    value: 1\n    alternates: ['1']\n"
              "  - word: two\n    value: 2\n    alternates: ['2']\n"
              "  - word: three\n    value: 3\n    alternates: ['3']\n");
        writeText(data / "config" / "modes" / "global.yaml",
              "name: global\ncommands:\n"
              "  - name: new line\n    functions:\n      - name: keyPress\n        fixedArguments: [enter]\n"
              "  - name: snake\n    functions:\n      - name: snake\n        utteranceArguments: 100\n"
              "  - name: capitals\n    functions:\n      - name: autoCapitalization\n        utteranceArguments: 1\n"
              "  - name: broken\n    functions:\n      - name: openMouseGuide\n        fixedArguments: [circle]\n"
              "  - name: guide open\n    functions:\n      - name: openMouseGuide\n        fixedArguments: [grid, left]\n"
              "  - name: guide pick\n    functions:\n      - name: updateMouseGuide\n        utteranceArguments: 1\n"
              "  - name: guide close\n    functions:\n      - name: closeMouseGuide\n"
              "  - name: ruler open\n    functions:\n      - name: openMouseGuide\n        fixedArguments: [pixels, left]\n"
              "  - name: labels open\n    functions:\n      - name: openMouseGuide\n        fixedArguments: [screen, left]\n");
        writeText(data / "help" / "home-template.html", "<html><body>Modes</body></html>\n");
        writeText(data / "help" / "mode-template.html", "<html><body>Mode</body></html>\n");
        // The toolbar needs its images.
        fs::copy(fs::path(VOXMERE_DATA_DIR) / "images", data / "images", fs::copy_options::recursive);
    }

    void TearDown() override { unsetenv("BROWSER"); }

    int mimic(const std::string& phrase) { return run({VOXMERE_MIMIC, phrase}); }

    // Once the toolbar has appeared (a window manager may give it the focus as it maps it),
    // makes sure the keys go to the window.
    void keepFocus(LoggingWindow& window) {
        XClient x;
        ASSERT_TRUE(eventually([&] { return x.findViewable("Voxmere Voice") != 0; }, 30s));
        int held = 0;  // the focus must stay put over several looks
        ASSERT_TRUE(eventually([&] { return window.focus() ? ++held >= 5 : (held = 0, false); }));
    }

    // The shipped number words, for coordinates and label numbers of several digits.
    void useShippedNumbers() {
        fs::copy_file(fs::path(VOXMERE_DATA_DIR) / "config" / "numbers.yaml", data / "config" / "numbers.yaml",
                      fs::copy_options::overwrite_existing);
    }
};

TEST_F(EndToEnd, DictationThroughMimic) {
    LoggingWindow window;
    ASSERT_TRUE(window.ready());
    startProgram();
    ASSERT_TRUE(waitForEndpoint());
    keepFocus(window);

    EXPECT_EQ(mimic("Hello, World."), 0);
    EXPECT_EQ(window.keysyms(11), keysymsOf("hello world"));
    EXPECT_EQ(mimic(std::string(4097, 'a')), 2);
    EXPECT_EQ(mimic("bad \xff"), 2);

    EXPECT_EQ(stopProgram(), 0);
    EXPECT_EQ(mimic("anyone there"), 1);

    const std::string log = readText(start / "log.txt");
    EXPECT_NE(log.find("Mimic: received \"Hello, World.\""), std::string::npos) << log;
    EXPECT_NE(log.find("Interpreter processing words: [Hello World]"), std::string::npos) << log;
    EXPECT_NE(log.find("Interpreter received quit signal"), std::string::npos) << log;
}

// Phrases handed in while the interpreter waits are queued; each history entry, in the toolbar
// and in the log, still tells its own phrase's result, however long the phrase.
TEST_F(EndToEnd, QueuedPhrasesKeepTheirOwnHistoryEntries) {
    useShippedNumbers();
    writeText(data / "config" / "modes" / "queued.yaml",
              "name: queued\ninitiallyActive: true\ncommands:\n"
              "  - name: hang on\n    functions:\n      - name: sleep\n        utteranceArguments: 1\n"
              "  - name: comma\n    functions:\n      - name: type\n        fixedArguments: [\",\"]\n"
              "  - name: full stop\n    functions:\n      - name: type\n        fixedArguments: [\".\"]\n");
    startProgram();
    ASSERT_TRUE(waitForEndpoint());

    EXPECT_EQ(mimic("hang on two thousand"), 0);
    EXPECT_EQ(mimic("comma"), 0);
    EXPECT_EQ(mimic("full stop"), 0);
    // Longer than a line of the window layer's own log: the outcome comes at the end.
    const std::string longPhrase = "broken" + std::string(60, ' ') + std::string(240, 'x');
    EXPECT_EQ(mimic(longPhrase), 0);
    const std::string longEntry = "Mimic: \"" + longPhrase + "\" -> Interpreter BAD INPUT: openMouseGuide function";
    EXPECT_TRUE(logShows(longEntry)) << log();
    EXPECT_EQ(stopProgram(), 0);

    // Each logged entry: a new line, its number, and then exactly one phrase and its own result.
    std::vector<std::string> entries;
    const std::string log = this->log();
    const std::string marker = "WM_VOXMERE_APPEND_HISTORY: \n";
    for (std::size_t at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1)) {
        const std::size_t begin = log.find(". ", at + marker.size());
        if (begin == std::string::npos) break;
        entries.push_back(log.substr(begin + 2, log.find('\n', begin) - begin - 2));
    }
    for (const std::string entry : {"Mimic: \"hang on two thousand\" -> Interpreter: [hang on](2000) ",
                                    "Mimic: \"comma\" -> Interpreter: [comma]",
                                    "Mimic: \"full stop\" -> Interpreter: [full stop]"}) {
        EXPECT_NE(std::find(entries.begin(), entries.end(), entry), entries.end()) << entry << "\n" << log;
    }
}

TEST_F(EndToEnd, CommandsFromModeFiles) {
    LoggingWindow window;
    ASSERT_TRUE(window.ready());
    startProgram();
    ASSERT_TRUE(waitForEndpoint());
    keepFocus(window);

    EXPECT_EQ(mimic("one new line two"), 0);
    EXPECT_EQ(window.keysyms(4), (std::vector<unsigned long>{XK_o, XK_n, XK_e, XK_Return}));
    EXPECT_EQ(window.keysyms(3), keysymsOf("two"));
    EXPECT_EQ(mimic("snake upper big thing done"), 0);
    EXPECT_EQ(window.keysyms(9), keysymsOf("BIG_THING"));
    EXPECT_EQ(mimic("capitals on Mixed"), 0);
    EXPECT_EQ(window.keysyms(5), keysymsOf("Mixed"));
    EXPECT_EQ(mimic("broken"), 0);
    // The endpoint answers once it took the words; the command runs after that.
    EXPECT_TRUE(logShows("Calling command: broken")) << log();
    EXPECT_EQ(stopProgram(), 0);

    EXPECT_NE(log().find("Calling command: new line"), std::string::npos) << log();
}

TEST_F(EndToEnd, GuideGridClick) {
    LoggingWindow window;
    ASSERT_TRUE(window.ready());
    startProgram();
    ASSERT_TRUE(waitForEndpoint());

    // On the 1920 x 1080 screen cell 3 of the grid is the top-right ninth, centred at (1600, 180).
    EXPECT_EQ(mimic("guide open"), 0);
    EXPECT_EQ(mimic("guide pick three"), 0);
    EXPECT_EQ(mimic("guide close"), 0);
    // The click comes after the overlay is hidden, so the window beneath receives it.
    window.timeout_ = std::chrono::milliseconds(5000);
    EXPECT_EQ(window.buttons(1), (std::vector<unsigned long>{1}));
    EXPECT_EQ(window.pointer(), (std::pair<int, int>{1600, 180}));
    EXPECT_EQ(stopProgram(), 0);

    const std::string log = readText(start / "log.txt");
    EXPECT_NE(log.find("Interpreter: setting guide window close action: left"), std::string::npos) << log;
    EXPECT_NE(log.find("UI: guide window closed"), std::string::npos) << log;
    EXPECT_EQ(log.find("Interpreter timeout while waiting for guide window to close"), std::string::npos) << log;
}

TEST_F(EndToEnd, GuidePixelsClick) {
    useShippedNumbers();
    LoggingWindow window;
    ASSERT_TRUE(window.ready());
    startProgram();
    ASSERT_TRUE(waitForEndpoint());

    // Vertical rulers every 100 pixels, each three pixels wide with white edges.
    EXPECT_EQ(mimic("ruler open"), 0);
    screenshot::Image image;
    ASSERT_TRUE(eventually([&] {
        image = capture("guide-pixels-vertical");
        return pixel(image, 299, 700) == white && pixel(image, 301, 700) == white;
    }));
    EXPECT_NE(pixel(image, 350, 700), white);
    EXPECT_NE(pixel(image, 700, 599), white);  // no horizontal ruler yet

    // The first number is x; the rulers turn horizontal through the pointer.
    EXPECT_EQ(mimic("guide pick seven hundred thirty"), 0);
    ASSERT_TRUE(eventually([&] { return window.pointer().first == 730; }));
    ASSERT_TRUE(eventually([&] {
        image = capture("guide-pixels-horizontal");
        return pixel(image, 700, 599) == white && pixel(image, 700, 601) == white;
    }));
    EXPECT_NE(pixel(image, 299, 650), white);  // the vertical rulers are gone

    // The second is y.
    EXPECT_EQ(mimic("guide pick four hundred ten"), 0);
    ASSERT_TRUE(eventually([&] { return window.pointer() == std::pair<int, int>{730, 410}; }));
    EXPECT_EQ(mimic("guide close"), 0);
    window.timeout_ = std::chrono::milliseconds(10000);
    EXPECT_EQ(window.buttons(1), (std::vector<unsigned long>{1}));
    EXPECT_EQ(window.pointer(), (std::pair<int, int>{730, 410}));
    image = capture("guide-pixels-closed");
    EXPECT_NE(pixel(image, 299, 700), white);
    EXPECT_EQ(stopProgram(), 0);

    const std::string log = readText(start / "log.txt");
    EXPECT_NE(log.find("UI: Updating mouse guide window: 730"), std::string::npos) << log;
    EXPECT_NE(log.find("UI: Updating mouse guide window: 410"), std::string::npos) << log;
    EXPECT_NE(log.find("UI: guide window closed"), std::string::npos) << log;
}

TEST_F(EndToEnd, GuideScreenLabelsClick) {
    useShippedNumbers();
    XClient x;
    ASSERT_TRUE(x.display);
    // Labels are numbered by x + y of their top-left corners: 800, 1400, 1600.
    const std::vector<ui::ControlRectangle> rectangles = {
        {1100, 300, 300, 200}, {300, 500, 200, 120}, {800, 800, 250, 150}};
    SceneWindow scene(x, rectangles);
    startProgram();
    ASSERT_TRUE(waitForEndpoint());
    // Cover the toolbar too, so that the rectangles are all there is to find.
    ASSERT_TRUE(eventually([&] { return x.findViewable("Voxmere Voice") != 0; }));
    scene.raise();
    // Out of the way of the rectangles, should the pointer show in the picture.
    XWarpPointer(x.display, 0, DefaultRootWindow(x.display), 0, 0, 0, 0, 1800, 1000);
    XSync(x.display, False);
    ASSERT_TRUE(eventually([&] {
        scene.clicks();
        return pixel(capture("guide-screen-scene"), 1250, 450) == white;
    }));

    EXPECT_EQ(mimic("labels open"), 0);
    ASSERT_TRUE(logShows("Interpreter: screenshot analysis showing"));
    screenshot::Image image;
    // The labels and the scene's repaint of what the overlay's mapping exposed arrive in any order.
    ASSERT_TRUE(eventually([&] {
        scene.clicks();  // repaints
        image = capture("guide-screen");
        return pixel(image, 300 - 4, 500 + 4) == labelYellow && pixel(image, 1100 - 4, 300 + 4) == labelYellow &&
               pixel(image, 800 - 4, 800 + 4) == labelYellow && pixel(image, 1100 + 2, 300 + 2) == white &&
               pixel(image, 300 + 2, 500 + 2) == white && pixel(image, 1250, 450) == white;
    }));
    // Each label sits just left of its rectangle's corner, leaving the rectangle uncovered.
    EXPECT_EQ(pixel(image, 1100 - 4, 300 + 4), labelYellow);
    EXPECT_EQ(pixel(image, 800 - 4, 800 + 4), labelYellow);
    EXPECT_EQ(pixel(image, 1100 + 2, 300 + 2), white);
    EXPECT_EQ(pixel(image, 300 + 2, 500 + 2), white);
    EXPECT_EQ(pixel(image, 1250, 450), white);  // the rectangles still show round the labels

    // Label 2 is the rectangle at (1100, 300): the pointer goes 3 pixels inside its corner.
    EXPECT_EQ(mimic("guide pick two"), 0);
    ASSERT_TRUE(eventually([&] {
        Window root = 0, child = 0;
        int px = 0, py = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(x.display, DefaultRootWindow(x.display), &root, &child, &px, &py, &wx, &wy, &mask);
        return px == 1103 && py == 303;
    }));
    // A label that does not exist leaves the guide open.
    EXPECT_EQ(mimic("guide pick four"), 0);
    ASSERT_TRUE(logShows("provided a label that does not exist: 4"));
    EXPECT_EQ(mimic("guide close"), 0);
    ASSERT_TRUE(eventually([&] { return !scene.clicks().empty(); }));
    EXPECT_EQ(scene.clicks(), (std::vector<std::array<int, 3>>{{1, 1103, 303}}));
    capture("guide-screen-closed");
    EXPECT_EQ(stopProgram(), 0);

    const std::string log = readText(start / "log.txt");
    EXPECT_NE(log.find("Interpreter: screenshot analysis showing 3 labels"), std::string::npos) << log;
    EXPECT_NE(log.find("UI: guide window closed"), std::string::npos) << log;
}

TEST_F(EndToEnd, HelpButtonOpensTheBrowser) {
    const fs::path chromium = onPath("chromium");
    if (chromium.empty()) {
        if (std::getenv("CI")) FAIL() << "chromium is not installed (scripts/setup installs it)";
        GTEST_SKIP() << "chromium is not installed: run scripts/setup to include the help page test";
    }
    // The help home page: a red block and a heading on white.
    writeText(data / "help" / "home-template.html",
          "<html><body style=\"margin:0;background:#fff\">"
          "<div style=\"width:400px;height:300px;background:rgb(200,30,30)\"></div><h1>Voxmere help</h1></body></html>\n");
    const fs::path shot = artifacts / "help-page.png";
    fs::create_directories(artifacts);
    fs::remove(shot);
    // The browser: headless Chromium rendering the page to a picture; it notes its exit status.
    const fs::path wrapper = root / "browser.sh";
    writeText(wrapper, "#!/bin/sh\n"
                   "echo \"$1\" > '" + (root / "opened").string() + "'\n"
                   "'" + chromium.string() + "' --headless --no-sandbox --disable-gpu --disable-background-networking"
                   " --disable-component-update --disable-sync --no-first-run --user-data-dir='" + (root / "profile").string() +
                   "' --window-size=800,600 --screenshot='" + shot.string() + "' \"$1\" > '" + (root / "chromium.log").string() +
                   "' 2>&1\n"
                   // Renamed into place, so that the test never reads it half written.
                   "echo $? > '" + (root / "status.part").string() + "'\n"
                   "mv '" + (root / "status.part").string() + "' '" + (root / "status").string() + "'\n");
    fs::permissions(wrapper, fs::perms::owner_all);
    setenv("BROWSER", wrapper.c_str(), 1);
    startProgram();
    ASSERT_TRUE(waitForEndpoint());

    // A real click in the middle of the help button, placed as the toolbar lays it out.
    XClient x;
    ASSERT_TRUE(x.display);
    Window toolbar = 0;
    ASSERT_TRUE(eventually([&] { return (toolbar = x.findViewable("Voxmere Voice")) != 0; }));
    ui::PrimaryWindowGeometry geometry;
    geometry.window = x.where(toolbar);
    ui::layoutToolbar(geometry, geometry.window.h, DisplayWidth(x.display, DefaultScreen(x.display)), ui::DefaultDPI);
    const ui::ControlRectangle help = geometry.helpButton;
    auto made = input::makeDevice();
    ASSERT_TRUE(made) << made.error().message();
    auto& device = *made;
    device->moveTo({geometry.window.x + help.x + help.w / 2, geometry.window.y + help.y + help.h / 2});
    device->click(input::Button::Left, false);

    ASSERT_TRUE(eventually([&] { return fs::exists(root / "status"); }, 90s)) << readText(start / "log.txt");
    EXPECT_EQ(readText(root / "status"), "0\n") << readText(root / "chromium.log");
    EXPECT_EQ(readText(root / "opened"), (data / "help" / "index.html").string() + "\n");
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* png = stbi_load(shot.c_str(), &width, &height, &channels, 3);
    ASSERT_NE(png, nullptr) << "no picture of the page: " << readText(root / "chromium.log");
    ASSERT_EQ(width, 800);
    ASSERT_EQ(height, 600);
    const auto at = [&](int px, int py) {
        const stbi_uc* p = png + (py * width + px) * 3;
        return Rgb{p[0], p[1], p[2]};
    };
    EXPECT_EQ(at(200, 150), (Rgb{200, 30, 30}));  // the block: the page itself, not an error page
    EXPECT_EQ(at(600, 150), white);
    int dark = 0;  // the heading's letters below the block
    for (int py = 300; py < 400; ++py) {
        for (int px = 0; px < 400; ++px) dark += at(px, py).r < 100;
    }
    EXPECT_GT(dark, 100);
    stbi_image_free(png);
    EXPECT_EQ(stopProgram(), 0);
    unsetenv("BROWSER");

    const std::string log = readText(start / "log.txt");
    EXPECT_NE(log.find("help button clicked"), std::string::npos) << log;
}

TEST_F(EndToEnd, DefaultDataDirectory) {
    // The program writes help pages and images into its data directory: work on a copy.
    data = root / "default";
    fs::copy(VOXMERE_DATA_DIR, data, fs::copy_options::recursive);
    // The tiny test model stands in where the default settings expect a Vosk model.
    fs::copy(VOXMERE_TEST_VOSK_MODEL, data / "models" / "vosk-model-small-en-us-0.15", fs::copy_options::recursive);
    LoggingWindow window;
    ASSERT_TRUE(window.ready());
    startProgram();
    ASSERT_TRUE(waitForEndpoint());
    keepFocus(window);

    // The default settings space utterances: one that ends in a word is followed by a space.
    EXPECT_EQ(mimic("Hello there."), 0);
    EXPECT_EQ(window.keysyms(12), keysymsOf("hello there "));
    EXPECT_EQ(mimic("snake big thing"), 0);
    EXPECT_EQ(window.keysyms(9), keysymsOf("big_thing"));
    EXPECT_EQ(mimic("mouse go five hundred by three hundred"), 0);
    EXPECT_EQ(mimic("click"), 0);
    EXPECT_EQ(window.buttons(1), (std::vector<unsigned long>{1}));
    EXPECT_EQ(window.pointer(), (std::pair<int, int>{500, 300}));
    // A bad command leaves the program running.
    EXPECT_EQ(mimic("mode on no such mode"), 0);
    EXPECT_EQ(mimic("still here"), 0);
    EXPECT_EQ(window.keysyms(11), keysymsOf("still here "));
    EXPECT_EQ(stopProgram(), 0);

    const std::string log = readText(start / "log.txt");
    EXPECT_NE(log.find("Calling command: mouse go"), std::string::npos) << log;
    EXPECT_NE(log.find("Interpreter processing words: [still here]"), std::string::npos) << log;
}

// Whether the process runs the program (not a child still to exec it) and catches or blocks
// SIGTERM, so that the signal no longer ends it at once.
bool handlesTerminate(pid_t pid) {
    const std::string proc = "/proc/" + std::to_string(pid) + "/";
    if (readText(proc + "comm") != "voxmere\n") return false;
    std::istringstream status(readText(proc + "status"));
    std::string line;
    unsigned long long handled = 0;
    while (std::getline(status, line)) {
        if (line.rfind("SigBlk:", 0) == 0 || line.rfind("SigCgt:", 0) == 0) handled |= std::stoull(line.substr(7), nullptr, 16);
    }
    return (handled & (1ULL << (SIGTERM - 1))) != 0;
}

// A terminate request in the first moments of start still ends through the orderly shutdown.
TEST_F(EndToEnd, EarlySignalsEndInOrder) {
    for (const auto delay : {0ms, 5ms, 20ms, 50ms, 100ms, 200ms}) {
        startProgram();
        // Sent once the program has its signal handling, which it sets up before anything else.
        ASSERT_TRUE(eventually([&] { return handlesTerminate(pid); }));
        std::this_thread::sleep_for(delay);
        kill(pid, SIGTERM);
        EXPECT_EQ(programStatus(), 0) << "SIGTERM " << delay.count() << " ms after the program could take it";
        EXPECT_NE(readText(start / "log.txt").find("Done"), std::string::npos) << delay.count() << " ms";
    }
}

}  // namespace
}  // namespace voxmere::testing
