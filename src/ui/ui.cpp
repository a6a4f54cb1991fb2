#include "ui/ui.h"

#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "settings/dynamic.h"
#include "settings/settings.h"
#include "ui/service.h"

namespace voxmere::ui {
namespace {

// Set once the window layer exists; the microphone task reaches it through UpdateAmplitude.
std::atomic<WindowLayer*> gWindowLayer{nullptr};

struct Running {
    std::unique_ptr<PointerControl> pointer;
    std::unique_ptr<Service> service;
    std::unique_ptr<WindowLayer> window;
};

SettingsAccess realSettings() {
    SettingsAccess access;
    access.userInterfaceHeight = settings::Settings.UserInterfaceHeight;
    access.labelFontHeight = settings::Settings.LabelFontHeight;
    access.microphoneThreshold = settings::Settings.MicrophoneThreshold;
    access.errorMessages = [] { return settings::GetErrorMessages(); };
    access.getThreshold = [] { return settings::GetDynamicThreshold(); };
    access.getGap = [] { return settings::GetDynamicGap(); };
    access.setThreshold = [](const std::string& text) { return settings::SetDynamicThreshold(text); };
    access.setGap = [](const std::string& text) { return settings::SetDynamicGap(text); };
    return access;
}

}  // namespace

void Start(messaging::WaitGroup& waitGroup) {
    // Lives until the process ends: the window layer's queued work may still refer to it.
    static Running running;
    running.pointer = makePointerControl();
    running.service = std::make_unique<Service>(*running.pointer, realSettings());
    running.window = makeWindowLayer(*running.service);
    running.service->setWindowLayer(running.window.get());
    gWindowLayer = running.window.get();

    Service& service = *running.service;
    std::promise<bool> initialized;
    std::future<bool> ready = initialized.get_future();
    waitGroup.add(1);
    std::thread([&service, &waitGroup, initialized = std::move(initialized)]() mutable {
        service.runWindowThread([&initialized](bool ok) { initialized.set_value(ok); });
        waitGroup.done();
    }).detach();
    const bool windowLayerReady = ready.get();

    waitGroup.add(1);
    std::thread([&service, &waitGroup, windowLayerReady] {
        service.runListener(windowLayerReady);
        waitGroup.done();
    }).detach();
}

void UpdateAmplitude(std::int64_t amplitude, bool isUtterance) {
    if (WindowLayer* window = gWindowLayer.load()) {
        window->updateMicrophoneLevel(static_cast<int>(amplitude), isUtterance ? 1 : 0);
    }
}

}  // namespace voxmere::ui
