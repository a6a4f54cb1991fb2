#include "ui/ui.h"

#include <future>
#include <memory>
#include <thread>

#include "settings/dynamic.h"
#include "settings/settings.h"
#include "ui/service.h"

namespace voxmere::ui {
namespace {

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

void Start(messaging::Bus& bus, messaging::WaitGroup& waitGroup) {
    // Lives until the process ends: the window layer's queued work may still refer to it.
    static Running running;
    running.pointer = makePointerControl();
    running.service = std::make_unique<Service>(bus, *running.pointer, realSettings());
    running.window = makeWindowLayer(*running.service);
    running.service->setWindowLayer(running.window.get());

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

}  // namespace voxmere::ui
