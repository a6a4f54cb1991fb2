#include <windows.h>

#include <atomic>

#include "log/log.h"
#include "master/console_control_windows.h"
#include "master/quit_signals.h"
#include "messaging/bus.h"

namespace voxmere::master {
namespace {

// Set once the program's shutdown has finished. Never closed: a handler may still be waking up
// from it while the process exits.
HANDLE shutdownFinished() {
    static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

// Where the handler sends its quit requests: Windows gives a console handler no context of its
// own, so QuitSignals leaves the bus here for as long as it lives.
std::atomic<messaging::Bus*> quitBus{nullptr};

void requestQuit(DWORD event) {
    log::Info("Received console event {}, quitting", static_cast<unsigned long>(event));
    if (messaging::Bus* bus = quitBus.load()) {
        bus->MasterChannel.send(messaging::MasterRequest{messaging::MasterRequestType_Quit});
    }
}

}  // namespace

BOOL WINAPI consoleControlHandler(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            requestQuit(event);
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            requestQuit(event);
            // Returning lets Windows end the process at once (and it does so anyway after a few
            // seconds): hold it until the services have shut down in order.
            WaitForSingleObject(shutdownFinished(), INFINITE);
            return TRUE;
        default:
            return FALSE;
    }
}

QuitSignals::QuitSignals(messaging::Bus& bus) {
    quitBus = &bus;
    ResetEvent(shutdownFinished());
    SetConsoleCtrlHandler(consoleControlHandler, TRUE);
}

QuitSignals::~QuitSignals() {
    SetEvent(shutdownFinished());
    SetConsoleCtrlHandler(consoleControlHandler, FALSE);
    quitBus = nullptr;
}

}  // namespace voxmere::master
