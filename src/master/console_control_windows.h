#pragma once
// Windows only: the console control handler that QuitSignals installs, visible for tests.

#include <windows.h>

namespace voxmere::master {

// Sends a quit request for every console event. For closing the console, logging off and
// shutting down it returns only after QuitSignals has been destroyed, because Windows ends the
// process as soon as the handler returns.
BOOL WINAPI consoleControlHandler(DWORD event);

}  // namespace voxmere::master
