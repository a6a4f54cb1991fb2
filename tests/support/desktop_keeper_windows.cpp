// Keeps wine's desktop process alive while a test suite runs. Wine ends that process a few
// seconds after the last program with a window has gone, and the next test program to open a
// window starts it again; a test harness that waits for its test's output to close can then wait
// on the desktop process instead. One hidden window holds the desktop until the wine server ends.
#include <windows.h>

int main() {
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) return 1;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}
