#include "ui/ui.h"

#include <future>
#include <memory>
#include <thread>

#include "settings/dynamic.h"
#include "settings/settings.h"
#include "ui/service.h"

namespace voxmere::ui {
namespace {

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
    // The two tasks share the service, which owns the pointer control and the window layer: the
    // last task to end releases it, when the window layer's loop has ended and nothing is left
    // to call into it.
    auto service = std::make_shared<Service>(bus, makePointerControl(), realSettings());
    service->adoptWindowLayer(makeWindowLayer(*service));

    std::promise<bool> initialized;
    std::future<bool> ready = initialized.get_future();
    waitGroup.add(1);
    std::thread([service, &waitGroup, initialized = std::move(initialized)]() mutable {
        service->runWindowThread([&initialized](bool ok) { initialized.set_value(ok); });
        service.reset();
        waitGroup.done();
    }).detach();
    const bool windowLayerReady = ready.get();

    waitGroup.add(1);
    std::thread([service = std::move(service), &waitGroup, windowLayerReady]() mutable {
        service->runListener(windowLayerReady);
        service.reset();
        waitGroup.done();
    }).detach();
}

}  // namespace voxmere::ui
