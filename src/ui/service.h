#pragma once
// The state and rules of the UI service, apart from its threads so that they can be tested with
// a fake window layer.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "error/error.h"
#include "messaging/bus.h"
#include "messaging/channel.h"
#include "messaging/requests.h"
#include "ui/history_entries.h"
#include "ui/images.h"
#include "ui/pointer.h"
#include "ui/window_layer.h"
#include "ui/window_types.h"

namespace voxmere::ui {

struct rectangle {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    double scaling = 1.0;
    bool operator==(const rectangle&) const = default;
};

struct setupValues {
    std::string threshold;
    std::string gap;
    std::string response;
    bool startAtLogin = false;
};

// The grid rectangle after choosing cell s (1..9, rows of three from the top left); none for
// any other s.
std::optional<rectangle> narrowGrid(const rectangle& current, std::int64_t s);

// "States: a, b\nModes: c" with both lists sorted.
std::string activeModesText(std::vector<std::string> states, std::vector<std::string> modes);

// The status-bar answer of one save from both setters' results.
std::string setupResponse(const Result<std::string>& threshold, const Result<std::string>& gap);
// That answer followed by what became of the start-at-login check box, when there is something
// to say.
std::string withStartAtLoginAnswer(std::string response, const Result<std::string>& startAtLogin);

// The few settings the service reads or changes while it runs.
struct SettingsAccess {
    std::int64_t userInterfaceHeight = 0;
    std::int64_t labelFontHeight = 0;
    std::int64_t microphoneThreshold = 0;
    std::function<std::string()> errorMessages;
    std::function<std::int64_t()> getThreshold;
    std::function<std::int64_t()> getGap;
    std::function<Result<std::string>(const std::string&)> setThreshold;
    std::function<Result<std::string>(const std::string&)> setGap;
    std::function<bool()> getStartAtLogin;
    // Stores the check box in the settings file.
    std::function<Result<std::string>(bool)> setStartAtLogin;
    // Writes or removes the desktop's autostart entry for this program.
    std::function<MaybeError(bool)> applyStartAtLogin;
};

class Service : public WindowCallbacks {
public:
    Service(messaging::Bus& bus, PointerControl& pointer, SettingsAccess settings,
            std::filesystem::path imageDirectory = {});

    // The program's service, which owns its pointer control and, once adopted, its window layer.
    Service(messaging::Bus& bus, std::unique_ptr<PointerControl> pointer, SettingsAccess settings);

    // The window layer is created after the service, as it needs the callbacks.
    void setWindowLayer(WindowLayer* window) { window_ = window; }
    void adoptWindowLayer(std::unique_ptr<WindowLayer> window) {
        window_ = window.get();
        ownedWindow_ = std::move(window);
    }

    // The window thread task: initialise, report, run the loop. initialized is called once.
    void runWindowThread(const std::function<void(bool)>& initialized);
    // The listener task: serves UiChannel, shows the newest microphone level, and returns after
    // the quit signal on UiQuitChannel.
    void runListener(bool windowLayerReady);

    // One step of the listener each, for tests.
    void dispatch(messaging::UiRequest request);
    void userClickMicrophoneButton();
    void monitorSizeUpdated(const rectangle& size);
    void setupSave(setupValues& values);
    void openGuideWindow(GuideType type, const std::vector<messaging::UiScreenLabel>& labels);
    void updateGuideWindow(std::int64_t selection);

    MicrophoneState microphoneState() const { return microphoneState_; }
    GuideType guideType() const { return guideType_; }
    const rectangle& guideRectangle() const { return guideRectangle_; }
    std::int64_t monitorWidth() const { return monitorWidth_; }
    std::int64_t monitorHeight() const { return monitorHeight_; }

    messaging::Channel<bool>& microphoneButtonChannel() { return microphoneButtonChannel_; }
    messaging::Channel<rectangle>& monitorSizeChannel() { return monitorSizeChannel_; }
    messaging::Channel<setupValues>& setupSaveChannel() { return setupSaveChannel_; }

    // WindowCallbacks, on the window thread.
    void goUserShutdown() override;
    void goUserClickMicrophoneButton() override;
    void goUserClickMicrophoneLevel() override;
    void goOpenHelp() override;
    void goSetMonitorSize(int width, int height, double scaling) override;
    void goGuideWindowClosed() override;
    void goLogInfo(const std::string& line) override;
    std::string goSetupSave(const std::string& threshold, const std::string& gap, bool startAtLogin) override;
    bool goProcessImages(int largeSize, int smallSize) override;

private:
    void setMicrophone(MicrophoneState state);
    Result<std::string> saveStartAtLogin(bool enabled);
    void updateActiveModes(std::vector<std::string> states, std::vector<std::string> modes);
    void updateGuideWindowGrid(std::int64_t selection);
    void updateGuideWindowHorizontal(std::int64_t selection);
    void updateGuideWindowVertical(std::int64_t selection);
    std::string layerName() const;

    messaging::Bus& bus_;
    WindowLayer* window_ = nullptr;
    PointerControl& pointer_;
    SettingsAccess settings_;

    // Listener state.
    MicrophoneState microphoneState_ = MicrophoneState::Unspecified;
    std::int64_t monitorWidth_ = 0;
    std::int64_t monitorHeight_ = 0;
    rectangle guideRectangle_{0, 0, 0, 0, 0};
    GuideType guideType_ = GuideType::Unspecified;
    HistoryEntries history_;

    // Written by the listener, read by the window thread when the overlay has closed.
    std::mutex closeGuideMutex_;
    messaging::CloseGuideReply closeGuideChannel_;

    messaging::Channel<bool> microphoneButtonChannel_{1};
    messaging::Channel<rectangle> monitorSizeChannel_{100};
    messaging::Channel<setupValues> setupSaveChannel_{0};

    // Window thread state.
    ImageProcessor images_;

    // What the program's service owns; the window layer, which calls back into the service, goes
    // first.
    std::unique_ptr<PointerControl> ownedPointer_;
    std::unique_ptr<WindowLayer> ownedWindow_;
};

}  // namespace voxmere::ui
