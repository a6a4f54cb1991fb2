#include "interpreter/service.h"

#include <memory>
#include <thread>

#include "input/input.h"
#include "interpreter/interpreter.h"
#include "interpreter/screenshot/capture.h"
#include "log/log.h"
#include "settings/settings.h"

namespace voxmere::interpreter {

using namespace messaging;

void Start(Bus& bus, WaitGroup& waitGroup) {
    waitGroup.add(1);
    std::thread([&bus, &waitGroup] {
        auto made = input::makeDevice();
        if (!made) {
            log::Info("Interpreter: could not reach the desktop: {}", made.error());
            bus.ErrorChannel.send(makeError("interpreter could not reach the desktop: {}", made.error()));
            // Still take the quit signal, so the supervisor's shutdown does not wait for ever.
            bus.InterpreterQuitChannel.receive();
            log::Info("Interpreter received quit signal");
            waitGroup.done();
            return;
        }
        std::unique_ptr<input::Device> device = std::move(*made);
        {
            Interpreter interpreter(*device, settings::Settings, loaderSettingsReader(), bus);
            interpreter.pScreenshotAnalyzer = screenshot::Screenshot(screenshot::capturePrimaryMonitor);
            interpreter.initialize();
            interpreter.run();
        }
        device.reset();
        waitGroup.done();
    }).detach();
}

}  // namespace voxmere::interpreter
