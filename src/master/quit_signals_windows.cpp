#include <windows.h>

#include "log/log.h"
#include "master/quit_signals.h"
#include "messaging/channels.h"

namespace voxmere::master {
namespace {

BOOL WINAPI onConsoleControl(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            log::Info("Received console event {}, quitting", static_cast<unsigned long>(event));
            messaging::MasterChannel.send(messaging::MasterRequest{messaging::MasterRequestType_Quit});
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

QuitSignals::QuitSignals() { SetConsoleCtrlHandler(onConsoleControl, TRUE); }

QuitSignals::~QuitSignals() { SetConsoleCtrlHandler(onConsoleControl, FALSE); }

}  // namespace voxmere::master
