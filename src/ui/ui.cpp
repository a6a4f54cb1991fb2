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

SettingsAccess realSettings(const settings::SettingsData& settings, settings::DynamicSettings& dynamicSettings) {
    SettingsAccess access;
    access.userInterfaceHeight = settings.UserInterfaceHeight;
    access.labelFontHeight = settings.LabelFontHeight;
    access.microphoneThreshold = settings.MicrophoneThreshold;
    access.errorMessages = [] { return settings::GetErrorMessages(); };
    access.getThreshold = [&dynamicSettings] { return dynamicSettings.threshold(); };
    access.getGap = [&dynamicSettings] { return dynamicSettings.gap(); };
    access.setThreshold = [&dynamicSettings](const std::string& text) { return dynamicSettings.setThreshold(text); };
    access.setGap = [&dynamicSettings](const std::string& text) { return dynamicSettings.setGap(text); };
    return access;
}

}  // namespace

void Start(messaging::Bus& bus, messaging::WaitGroup& waitGroup, const settings::SettingsData& settings,
           settings::DynamicSettings& dynamicSettings) {
    // Lives until the process ends: the window layer's queued work may still refer to it.
    static Running running;
    running.pointer = makePointerControl();
    running.service = std::make_unique<Service>(bus, *running.pointer, realSettings(settings, dynamicSettings));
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
