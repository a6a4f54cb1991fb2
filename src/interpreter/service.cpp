/*
 * Runs the interpreter on a detached thread and ties its lifetime to the bus and the wait group.
 * The thread makes the input device, builds the interpreter on it, starts the focus and settings
 * watchers, and then stays in the request loop. Both watchers only post requests to the
 * interpreter's channel. The bus and the wait group are captured by reference, so they must
 * outlive the thread.
 */
#include "interpreter/service.h"

#include <memory>
#include <thread>

#include "filewatch/settings_watch.h"
#include "focus/focus_watcher.h"
#include "input/input.h"
#include "interpreter/interpreter.h"
#include "interpreter/screenshot/capture.h"
#include "log/log.h"

namespace voxmere::interpreter {

using namespace messaging;

void Start(Bus& bus, WaitGroup& waitGroup, settings::SettingsData settings) {
    // Counted before the thread exists, so that a wait begun right after Start returns already
    // includes this task.
    waitGroup.add(1);
    std::thread([&bus, &waitGroup, settings = std::move(settings)]() mutable {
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
            Interpreter interpreter(*device, settings, loaderSettingsReader(settings), bus);
            interpreter.setScreenshotAnalyzer(screenshot::Screenshot(screenshot::capturePrimaryMonitor));
            interpreter.initialize();
            // The focus watcher lives as long as the request loop: it ends with the quit signal.
            auto focusWatcher = focus::watchFocus([&bus](const FocusedWindow& window) {
                // A focus change that cannot be queued is logged and dropped.
                if (!bus.InterpreterChannel.trySend(
                        InterpreterRequest{.Type = InterpreterRequestType_FocusChange, .Focus = window})) {
                    log::Info("Interpreter: dropped a focus change, the request queue is full");
                }
            });
            // A watcher that fails to start is not fatal: the interpreter still runs without it.
            if (!focusWatcher) log::Info("Interpreter: application modes stay off: {}", focusWatcher.error());
            // Saved mode and number files are reloaded between utterances, never in the middle of one.
            auto settingsWatch = filewatch::watchSettingsFiles([&bus](const std::vector<std::string>& files) {
                if (!bus.InterpreterChannel.trySend(
                        InterpreterRequest{.Type = InterpreterRequestType_SettingsFilesChanged, .ChangedFiles = files})) {
                    log::Info("Interpreter: dropped a settings reload, the request queue is full");
                }
            });
            if (!settingsWatch) log::Info("Interpreter: saved mode files need a spoken reload: {}", settingsWatch.error());
            interpreter.run();
        }
        // The inner block has already destroyed the watchers and the interpreter, which was built
        // on this device. Releasing it before done() means a finished wait also implies a released
        // device.
        device.reset();
        waitGroup.done();
    }).detach();
}

}  // namespace voxmere::interpreter
