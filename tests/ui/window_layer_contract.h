#pragma once
// What every window layer does, checked the same way on each: the toolbar, its panes, the setup
// window, the guide overlay and the message box, driven through the UI service as the program
// drives them, on a real display. A layer's test program instantiates the suite with a driver
// that reads its windows and acts as the user would:
//
//   struct Driver {
//       using Layer = ...;                      // the layer's WindowBridge
//       static constexpr const char* prefix;    // of the pictures kept in the artifacts folder
//       static void prepare(const std::filesystem::path& directory);   // before the layer starts
//       static void finish();                                          // after it has ended
//       // On the window thread:
//       static bool toolbarShown();
//       static std::string modePaneText();
//       static std::string historyPaneText();
//       static void selectInHistory(int from, int to);   // with the focus in the pane
//       static std::string historySelection();
//       static void leaveHistory();                      // the focus out of the pane
//       static bool historyShowsItsEnd();
//       static bool setupShown();
//       static std::string setupThreshold();
//       static std::string setupGap();
//       static std::string setupStatus();
//       static bool setupStartAtLogin();                 // the check box is ticked
//       static void clickStartAtLogin();                 // the focus stays in the threshold field
//       static std::string setupAbout();
//       static void closeSetupFromItsFrame();
//       static bool guideShown();
//       static std::optional<std::string> errorMessageBoxText();   // none while none is open
//       static void answerMessageBox();                            // presses its OK
//       // On the test thread:
//       static bool typeSetupValuesAndPressEnter(const std::string& threshold, const std::string& gap);
//       static screenshot::Image guideImage(const std::string& name);  // what the overlay shows
//   };
//
// Every test works on its own, in a fresh process as well as after the others.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>


#include "messaging/bus.h"
#include "support/button_images.h"
#include "support/eventually.h"
#include "support/screen_pixels.h"
#include "support/temporary_directory.h"
#include "ui/pointer.h"
#include "ui/service.h"
#include "ui/window_models.h"

namespace voxmere::ui::contract {

using namespace std::chrono_literals;
using support::pixel;
using support::Rgb;

inline const Rgb toolbarGrey{30, 30, 30};
inline const Rgb paneGrey{230, 230, 230};
inline const Rgb labelYellow{255, 255, 128};
inline const Rgb white{255, 255, 255};
inline const Rgb black{0, 0, 0};
inline const Rgb microphoneOnGreen = support::buttonOnGreen;
inline const Rgb microphoneOffRed = support::buttonOffRed;

// Some desktops (Wine) are slow to bring windows up: generous waits.
inline bool eventually(const std::function<bool()>& condition) { return support::eventually(condition, 20s); }

template <class Driver>
class WindowLayerContract : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        directory = new support::TemporaryDirectory;
        const std::filesystem::path& root = directory->path();
        ASSERT_TRUE(support::writeButtonImages(root));
        std::filesystem::current_path(root);
        Driver::prepare(root);

        bus = new messaging::Bus;
        pointer = makePointerControl().release();
        SettingsAccess settings;
        settings.userInterfaceHeight = 48;
        settings.labelFontHeight = 14;
        settings.microphoneThreshold = 500;
        settings.errorMessages = [] { return std::string(); };
        settings.getThreshold = [] { return storedThreshold.load(); };
        settings.getGap = [] { return storedGap.load(); };
        settings.setThreshold = [](const std::string& text) -> Result<std::string> {
            const bool changed = std::stoll(text) != storedThreshold.exchange(std::stoll(text));
            return changed ? "Threshold updated." : "Threshold unchanged.";
        };
        settings.setGap = [](const std::string& text) -> Result<std::string> {
            const bool changed = std::stoll(text) != storedGap.exchange(std::stoll(text));
            return changed ? "Gap updated." : "Gap unchanged.";
        };
        settings.getStartAtLogin = [] { return storedStartAtLogin.load(); };
        settings.setStartAtLogin = [](bool enabled) -> Result<std::string> {
            return enabled != storedStartAtLogin.exchange(enabled) ? "Start at login updated." : "";
        };
        settings.applyStartAtLogin = [](bool enabled) -> MaybeError {
            std::lock_guard lock(entryMutex);
            entryCalls.push_back(enabled);
            return std::nullopt;
        };
        service = new Service(*bus, *pointer, settings);
        layer = new typename Driver::Layer(*service);
        service->setWindowLayer(layer);

        std::promise<bool> initialized;
        std::future<bool> ready = initialized.get_future();
        windowThread = std::thread([&initialized] {
            service->runWindowThread([&initialized](bool ok) { initialized.set_value(ok); });
        });
        ASSERT_TRUE(ready.get());
        listener = std::thread([] { service->runListener(true); });
        ASSERT_TRUE(eventually([] { return onWindowThread([] { return Driver::toolbarShown(); }); }));
    }

    static void TearDownTestSuite() {
        bus->UiQuitChannel.send(true);
        listener.join();
        windowThread.join();
        // After the loop has ended, work handed over is released at once (ASan checks for leaks).
        layer->appendHistory(std::string(1000, 'x'));
        layer->openScreenGuideWindow({{"1", 0, 0}, {"2", 5, 5}});
        layer->openSetup(1, 2, true, "late");
        Driver::finish();
        delete layer;
        delete service;
        delete pointer;
        delete bus;
        std::filesystem::current_path(std::filesystem::temp_directory_path());
        delete directory;
    }

    // Runs on the window thread and waits for the result.
    template <class F>
    static auto onWindowThread(F f) {
        std::promise<decltype(f())> result;
        auto future = result.get_future();
        layer->runOnWindowThread([&] { result.set_value(f()); });
        return future.get();
    }

    static screenshot::Image capture(const std::string& name) {
        return support::capture(VOXMERE_TEST_ARTIFACTS, std::string(Driver::prefix) + name);
    }

    static void send(messaging::UiRequest request) { bus->UiChannel.send(std::move(request)); }

    static inline support::TemporaryDirectory* directory = nullptr;
    static inline messaging::Bus* bus = nullptr;
    static inline PointerControl* pointer = nullptr;
    static inline Service* service = nullptr;
    static inline typename Driver::Layer* layer = nullptr;
    static inline std::thread windowThread;
    static inline std::thread listener;
    static inline std::atomic<std::int64_t> storedThreshold{500};
    static inline std::atomic<std::int64_t> storedGap{1000};
    static inline std::atomic<bool> storedStartAtLogin{false};
    static inline std::mutex entryMutex;
    static inline std::vector<bool> entryCalls;  // what the autostart entry was told, in order

    static std::vector<bool> takeEntryCalls() {
        std::lock_guard lock(entryMutex);
        return std::exchange(entryCalls, {});
    }

    // Saves the window with the values it holds and waits for the answer.
    static std::string saveUnchangedValues() {
        const std::string threshold = std::to_string(storedThreshold.load());
        const std::string gap = std::to_string(storedGap.load());
        if (!Driver::typeSetupValuesAndPressEnter(threshold, gap)) return "(not typed)";
        std::string status;
        eventually([&] {
            status = onWindowThread([] { return Driver::setupStatus(); });
            return !status.empty();
        });
        (void)bus->MicrophoneChannel.receive();  // the save's reload request
        return status;
    }
};

TYPED_TEST_SUITE_P(WindowLayerContract);

// The worked example at 96 DPI on a 1920 × 1080 monitor: button 4..44, meter 48..64, mode pane
// 68..956, history 960..1894, close and help 1898..1916.
TYPED_TEST_P(WindowLayerContract, ToolbarControlsSitWhereTheGeometrySays) {
    using T = TestFixture;
    // Before any state is known the button shows "off".
    ASSERT_TRUE(eventually([] {
        return T::onWindowThread([] { return T::layer->toolbarModel().microphone(); }) != MicrophoneState::Unspecified ||
               pixel(T::capture("toolbar-start"), 20, 20) == microphoneOffRed;
    }));
    T::send({.Type = messaging::UiRequestType_MicrophoneOn});
    screenshot::Image image;
    ASSERT_TRUE(eventually([&] {
        image = T::capture("toolbar");
        return pixel(image, 20, 20) == microphoneOnGreen;
    }));
    EXPECT_EQ(T::onWindowThread([] { return T::layer->toolbarModel().image(); }), MicrophoneImage::On);
    ASSERT_EQ(image.width, 1920);
    ASSERT_EQ(image.height, 1080);
    EXPECT_EQ(pixel(image, 2, 20), toolbarGrey);
    EXPECT_EQ(pixel(image, 46, 20), toolbarGrey);
    EXPECT_EQ(pixel(image, 50, 5), paneGrey);           // meter above the threshold mark
    EXPECT_EQ(pixel(image, 50, 4 + 19), toolbarGrey);   // the threshold mark in its middle
    EXPECT_EQ(pixel(image, 66, 20), toolbarGrey);
    EXPECT_EQ(pixel(image, 100, 30), paneGrey);  // mode pane
    EXPECT_EQ(pixel(image, 900, 2), toolbarGrey);
    EXPECT_EQ(pixel(image, 958, 20), toolbarGrey);
    EXPECT_EQ(pixel(image, 1000, 30), paneGrey);  // history pane
    EXPECT_EQ(pixel(image, 1896, 20), toolbarGrey);
    EXPECT_EQ(pixel(image, 1906, 10), white);  // close
    EXPECT_EQ(pixel(image, 1906, 23), toolbarGrey);
    EXPECT_EQ(pixel(image, 1906, 34), white);  // help
    EXPECT_EQ(pixel(image, 1918, 20), toolbarGrey);
    EXPECT_EQ(pixel(image, 1000, 47), toolbarGrey);

    // A level equal to the threshold (500) fills the meter up to its middle band, green while an
    // utterance is heard and grey otherwise.
    const Rgb utteranceGreen{147, 196, 125};
    T::layer->updateMicrophoneLevel(500, true);
    ASSERT_TRUE(eventually([&] {
        image = T::capture("toolbar-level");
        return pixel(image, 56, 40) == utteranceGreen;
    }));
    EXPECT_EQ(pixel(image, 56, 4 + 21), utteranceGreen);
    EXPECT_EQ(pixel(image, 56, 4 + 18), paneGrey);
    EXPECT_EQ(pixel(image, 49, 40), paneGrey);  // the bar starts 3 pixels in
    T::layer->updateMicrophoneLevel(100, false);
    EXPECT_TRUE(eventually([] { return pixel(T::capture("toolbar-level-quiet"), 56, 40) == (Rgb{77, 77, 77}); }));
}

TYPED_TEST_P(WindowLayerContract, PanesShowModesAndHistoryInAnyScript) {
    using T = TestFixture;
    using Driver = TypeParam;
    T::send({.Type = messaging::UiRequestType_ActiveModeUpdate,
             .ActiveStates = {"commands-only", "auto-spacing"},
             .ActiveModes = {"global", "Grüße"}});
    T::send({.Type = messaging::UiRequestType_UtteranceInfo, .Text = "\n1. Mimic: \"héllo\" -> "});
    T::send({.Type = messaging::UiRequestType_UtteranceComplete, .Text = "Héllo 日本"});
    ASSERT_TRUE(eventually([] { return T::onWindowThread([] { return Driver::historyPaneText(); }).ends_with("日本"); }));
    EXPECT_EQ(T::onWindowThread([] { return Driver::modePaneText(); }),
              "States: auto-spacing, commands-only\nModes: Grüße, global");
    const std::string history = T::onWindowThread([] { return Driver::historyPaneText(); });
    EXPECT_THAT(history, ::testing::EndsWith("\n1. Mimic: \"héllo\" -> Héllo 日本"));
    // The pane shows the toolbar's history as it stands.
    EXPECT_EQ(history, T::onWindowThread([] { return T::layer->toolbarModel().history(); }));

    // While the user works in the history, an append keeps the selection.
    const std::size_t start = history.rfind("Mimic");
    ASSERT_NE(start, std::string::npos);
    T::onWindowThread([&] {
        // Selections count characters: the history so far is ASCII up to the phrase.
        Driver::selectInHistory(static_cast<int>(start), static_cast<int>(start) + 5);
        return 0;
    });
    ASSERT_EQ(T::onWindowThread([] { return Driver::historySelection(); }), "Mimic");
    T::send({.Type = messaging::UiRequestType_UtteranceComplete, .Text = "\n2. kept"});
    ASSERT_TRUE(eventually([] { return T::onWindowThread([] { return Driver::historyPaneText(); }).ends_with("\n2. kept"); }));
    EXPECT_EQ(T::onWindowThread([] { return Driver::historySelection(); }), "Mimic");

    // Without the focus, the pane follows its end.
    T::onWindowThread([] {
        Driver::leaveHistory();
        return 0;
    });
    for (int i = 3; i <= 8; ++i) {
        T::send({.Type = messaging::UiRequestType_UtteranceComplete, .Text = fmt::format("\n{}. end", i)});
    }
    ASSERT_TRUE(eventually([] { return T::onWindowThread([] { return Driver::historyPaneText(); }).ends_with("\n8. end"); }));
    EXPECT_TRUE(eventually([] { return T::onWindowThread([] { return Driver::historyShowsItsEnd(); }); }));
}

TYPED_TEST_P(WindowLayerContract, SetupWindowSavesTypedValuesAndShowsTheAnswer) {
    using T = TestFixture;
    using Driver = TypeParam;
    T::send({.Type = messaging::UiRequestType_OpenSetup});
    ASSERT_TRUE(eventually([] { return T::onWindowThread([] { return Driver::setupShown(); }); }));
    EXPECT_EQ(T::onWindowThread([] { return Driver::setupThreshold(); }), std::to_string(T::storedThreshold.load()));
    EXPECT_EQ(T::onWindowThread([] { return Driver::setupGap(); }), std::to_string(T::storedGap.load()));
    EXPECT_EQ(T::onWindowThread([] { return Driver::setupStatus(); }), "");

    // Seven characters of a field are read.
    ASSERT_TRUE(Driver::typeSetupValuesAndPressEnter("123456789", "1500"));
    std::string status;
    ASSERT_TRUE(eventually([&] {
        status = T::onWindowThread([] { return Driver::setupStatus(); });
        return !status.empty();
    }));
    EXPECT_EQ(status, "Threshold updated. Gap updated.");
    EXPECT_EQ(T::storedThreshold.load(), 1234567);
    EXPECT_EQ(T::storedGap.load(), 1500);
    EXPECT_EQ(T::bus->MicrophoneChannel.receive().Type, messaging::MicrophoneRequestType_DynamicSettingsUpdate);
    EXPECT_EQ(T::onWindowThread([] { return T::layer->setupModel(); }),
              (SetupModel{"1234567", "1500", "Threshold updated. Gap updated."}));
    T::capture("setup");

    // Its frame's close button only hides it; opened again it is refilled, its status empty.
    T::onWindowThread([] {
        Driver::closeSetupFromItsFrame();
        return 0;
    });
    ASSERT_TRUE(eventually([] { return !T::onWindowThread([] { return Driver::setupShown(); }); }));
    T::send({.Type = messaging::UiRequestType_OpenSetup});
    ASSERT_TRUE(eventually([] { return T::onWindowThread([] { return Driver::setupShown(); }); }));
    EXPECT_EQ(T::onWindowThread([] { return Driver::setupStatus(); }), "");
    EXPECT_EQ(T::onWindowThread([] { return Driver::setupThreshold(); }), "1234567");
    T::onWindowThread([] {
        Driver::closeSetupFromItsFrame();
        return 0;
    });
    EXPECT_TRUE(eventually([] { return !T::onWindowThread([] { return Driver::setupShown(); }); }));
}

TYPED_TEST_P(WindowLayerContract, SetupWindowShowsStartAtLoginAndTheVersion) {
    using T = TestFixture;
    using Driver = TypeParam;
    T::takeEntryCalls();
    const auto reopen = [] {
        T::send({.Type = messaging::UiRequestType_OpenSetup});
        return eventually([] {
            return T::onWindowThread([] { return Driver::setupShown() && Driver::setupStatus().empty(); });
        });
    };
    ASSERT_TRUE(reopen());
    EXPECT_EQ(T::onWindowThread([] { return Driver::setupAbout(); }), std::string("Voxmere Voice ") + VOXMERE_VERSION);
    EXPECT_FALSE(T::onWindowThread([] { return Driver::setupStartAtLogin(); }));
    const auto closeSetup = [] {
        T::onWindowThread([] {
            Driver::closeSetupFromItsFrame();
            return 0;
        });
        return eventually([] { return !T::onWindowThread([] { return Driver::setupShown(); }); });
    };

    // A click that is not saved is forgotten: the window opens with the stored setting.
    T::onWindowThread([] {
        Driver::clickStartAtLogin();
        return 0;
    });
    EXPECT_TRUE(T::onWindowThread([] { return Driver::setupStartAtLogin(); }));
    ASSERT_TRUE(closeSetup());
    ASSERT_TRUE(reopen());
    EXPECT_FALSE(T::onWindowThread([] { return Driver::setupStartAtLogin(); }));
    EXPECT_THAT(T::takeEntryCalls(), ::testing::IsEmpty());

    // Ticked and saved: the setting and the autostart entry follow, and the window opens ticked.
    T::onWindowThread([] {
        Driver::clickStartAtLogin();
        return 0;
    });
    EXPECT_EQ(T::saveUnchangedValues(), "Threshold unchanged. Gap unchanged. Start at login updated.");
    EXPECT_TRUE(T::storedStartAtLogin.load());
    EXPECT_THAT(T::takeEntryCalls(), ::testing::ElementsAre(true));
    ASSERT_TRUE(closeSetup());
    ASSERT_TRUE(reopen());
    EXPECT_TRUE(T::onWindowThread([] { return Driver::setupStartAtLogin(); }));
    T::capture("setup-start-at-login");

    // Cleared and saved: the entry is removed.
    T::onWindowThread([] {
        Driver::clickStartAtLogin();
        return 0;
    });
    EXPECT_EQ(T::saveUnchangedValues(), "Threshold unchanged. Gap unchanged. Start at login updated.");
    EXPECT_FALSE(T::storedStartAtLogin.load());
    EXPECT_THAT(T::takeEntryCalls(), ::testing::ElementsAre(false));
    EXPECT_TRUE(closeSetup());
}

TYPED_TEST_P(WindowLayerContract, GuidesOpenNarrowAndCloseWithTheAnswer) {
    using T = TestFixture;
    using Driver = TypeParam;
    EXPECT_FALSE(T::onWindowThread([] { return Driver::guideShown(); }));
    // The grid covers the monitor the UI service has been told about.
    ASSERT_TRUE(eventually([] { return T::service->monitorWidth() == 1920; }));
    T::send({.Type = messaging::UiRequestType_OpenGuideGrid});
    screenshot::Image image;
    // Lines at x 0, 640 and 1280, three pixels each: white edges round a black middle.
    ASSERT_TRUE(eventually([&] {
        image = Driver::guideImage("guide-grid");
        return pixel(image, 639, 700) == white;
    }));
    EXPECT_TRUE(T::onWindowThread([] { return Driver::guideShown(); }));
    EXPECT_EQ(pixel(image, 640, 700), black);
    EXPECT_EQ(pixel(image, 641, 700), white);
    EXPECT_EQ(pixel(image, 1280, 700), black);
    EXPECT_EQ(pixel(image, 320 - 5 + 2, 180 - 5 + 2), labelYellow);
    for (int x = 900; x < 1020; ++x) EXPECT_NE(pixel(image, x, 535), labelYellow) << x;  // the centre cell has none
    EXPECT_EQ(T::pointer->position(), std::make_pair(960, 540));

    // Cell 3 is (1280, 0, 640, 360): lines at x 1280, 1493, 1706 and y 0, 120, 240, 360. (A
    // picture of the screen shows what lies below the overlay between its lines, which may be
    // black: a line is told by its white edge.)
    T::send({.Type = messaging::UiRequestType_SelectGuide, .GuideSelection = 3});
    ASSERT_TRUE(eventually([&] {
        image = Driver::guideImage("guide-grid-3");
        return pixel(image, 1492, 60) == white && pixel(image, 639, 700) != white;
    }));
    EXPECT_EQ(pixel(image, 1493, 60), black);
    // The lines outside the cell are gone (a line's white edge tells it from what lies below).
    EXPECT_NE(pixel(image, 639, 700), white);
    EXPECT_NE(pixel(image, 1492, 700), white);
    EXPECT_EQ(pixel(image, 1400, 120), black);
    EXPECT_EQ(T::pointer->position(), std::make_pair(1600, 180));

    // Screen labels sit beside the points they number; the grid is gone.
    T::send({.Type = messaging::UiRequestType_OpenGuideScreen, .ScreenLabels = {{200, 300}, {900, 600}}});
    const auto yellowNear = [&](int cx, int cy) {
        for (int y = cy - 30; y < cy + 30; ++y) {
            for (int x = cx - 40; x < cx + 40; ++x) {
                if (pixel(image, x, y) == labelYellow) return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(eventually([&] {
        image = Driver::guideImage("guide-screen");
        return yellowNear(200, 300) && yellowNear(900, 600);
    }));
    EXPECT_NE(pixel(image, 1492, 60), white);
    EXPECT_EQ(T::onWindowThread([] { return T::layer->guideModel().labels().size(); }), 2u);

    // The pixels guide starts with a ruler across the screen, lines every 100 pixels, and a
    // green crosshair through the pointer.
    T::pointer->moveTo(550, 420);
    T::send({.Type = messaging::UiRequestType_OpenGuidePixels});
    ASSERT_TRUE(eventually([&] {
        image = Driver::guideImage("guide-pixels");
        return pixel(image, 550, 700) == (Rgb{0, 255, 0});
    }));
    EXPECT_EQ(pixel(image, 300, 700), black);
    EXPECT_EQ(pixel(image, 299, 700), white);
    EXPECT_EQ(pixel(image, 1010, 420), (Rgb{0, 255, 0}));

    auto reply = messaging::makeCloseGuideReply();
    T::send({.Type = messaging::UiRequestType_CloseGuide, .CloseGuideChannel = reply});
    EXPECT_EQ(reply->receiveFor(5s), std::optional<bool>(true));
    EXPECT_FALSE(T::onWindowThread([] { return Driver::guideShown(); }));
    EXPECT_FALSE(T::onWindowThread([] { return T::layer->guideModel().shown(); }));
}

TYPED_TEST_P(WindowLayerContract, ErrorMessageBoxShowsTheTextUntilAnswered) {
    using T = TestFixture;
    using Driver = TypeParam;
    T::send({.Type = messaging::UiRequestType_ErrorMessageBox, .Text = "bad settings: ümlaut"});
    std::optional<std::string> shown;
    ASSERT_TRUE(eventually([&] {
        shown = T::onWindowThread([] { return Driver::errorMessageBoxText(); });
        return shown.has_value();
    }));
    T::capture("message-box");
    EXPECT_THAT(*shown, ::testing::HasSubstr("bad settings: ümlaut"));
    // Requests keep being handled while it is open.
    T::send({.Type = messaging::UiRequestType_UtteranceComplete, .Text = "\nwhile open"});
    EXPECT_TRUE(eventually([] { return T::onWindowThread([] { return Driver::historyPaneText(); }).ends_with("while open"); }));
    T::onWindowThread([] {
        Driver::answerMessageBox();
        return 0;
    });
    EXPECT_TRUE(eventually([] { return !T::onWindowThread([] { return Driver::errorMessageBoxText(); }).has_value(); }));
}

REGISTER_TYPED_TEST_SUITE_P(WindowLayerContract, ToolbarControlsSitWhereTheGeometrySays,
                            PanesShowModesAndHistoryInAnyScript, SetupWindowSavesTypedValuesAndShowsTheAnswer,
                            SetupWindowShowsStartAtLoginAndTheVersion,
                            GuidesOpenNarrowAndCloseWithTheAnswer, ErrorMessageBoxShowsTheTextUntilAnswered);

}  // namespace voxmere::ui::contract
