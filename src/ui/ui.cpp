/*
 * Brings the UI up on two detached threads around one shared service. Start builds that service on
 * the real settings, gives it a window layer and runs the window thread first; a promise carries
 * the outcome of the window set-up back, and only then does the listener start, with that outcome
 * as its argument. The wait group shows when both have ended.
 */
#include "ui/ui.h"

#include <future>
#include <memory>
#include <thread>

#include "platform/start_at_login.h"
#include "settings/dynamic.h"
#include "settings/platform.h"
#include "settings/settings.h"
#include "ui/service.h"

namespace voxmere::ui {
namespace {

// The three numbers are copied now, while the threshold, gap and start-at-login lambdas ask
// dynamicSettings at each call. Inside, settings:: still means the namespace despite the parameter
// of that name, as lookup before :: ignores variables.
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
    access.getStartAtLogin = [&dynamicSettings] { return dynamicSettings.startAtLogin(); };
    access.setStartAtLogin = [&dynamicSettings](bool enabled) { return dynamicSettings.setStartAtLogin(enabled); };
    access.applyStartAtLogin = [](bool enabled) -> MaybeError {
        const Result<std::filesystem::path> executable = settings::executablePath();
        if (!executable) return executable.error();
        return platform::setStartAtLogin(enabled, *executable);
    };
    return access;
}

}  // namespace

void Start(messaging::Bus& bus, messaging::WaitGroup& waitGroup, const settings::SettingsData& settings,
           settings::DynamicSettings& dynamicSettings) {
    // The two tasks share the service, which owns the pointer control and the window layer: the
    // last task to end releases it, when the window layer's loop has ended and nothing is left
    // to call into it.
    auto service = std::make_shared<Service>(bus, makePointerControl(), realSettings(settings, dynamicSettings));
    service->adoptWindowLayer(makeWindowLayer(*service));

    std::promise<bool> initialized;
    std::future<bool> ready = initialized.get_future();
    // Counted before the thread exists, so a wait cannot see zero while the task is still
    // starting.
    waitGroup.add(1);
    std::thread([service, &waitGroup, initialized = std::move(initialized)]() mutable {
        service->runWindowThread([&initialized](bool ok) { initialized.set_value(ok); });
        // Released before done(): whoever waits may destroy the bus afterwards, and the service
        // holds a reference to it.
        service.reset();
        waitGroup.done();
    }).detach();
    const bool windowLayerReady = ready.get();

    waitGroup.add(1);
    // Moving the pointer leaves Start without a share of its own.
    std::thread([service = std::move(service), &waitGroup, windowLayerReady]() mutable {
        service->runListener(windowLayerReady);
        service.reset();
        waitGroup.done();
    }).detach();
}

}  // namespace voxmere::ui
