/*
 * Wraps small system calls for the layer's windows: error texts come back as UTF-8, fonts as owned
 * objects, and cursors, colours and rectangles as plain values.
 */
#include "ui/windows/win32_support.h"

#include "platform/utf16.h"

namespace voxmere::ui::win32 {

std::string systemErrorText(DWORD code) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system stores a new buffer's address in the pointer, hence the cast
    // of its address. The text is copied before LocalFree releases it.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length == 0 || buffer == nullptr) return "error " + std::to_string(code);
    std::wstring text(buffer, length);
    LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
    return platform::toUtf8(text);
}

Font createFont(int height, bool bold) {
    return Font(CreateFontW(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS,
                            L"Roboto"));
}

HCURSOR systemCursor(LPCSTR id) {
    // The cursor ids are numbers in a pointer, the same for both character widths.
    return LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(id));
}

COLORREF grey(int level) { return RGB(level, level, level); }

// Turns a size into edges: x 10, y 20, w 300, h 40 become 10, 20, 310, 60.
RECT toRect(const ControlRectangle& r) { return RECT{r.x, r.y, r.x + r.w, r.y + r.h}; }

}  // namespace voxmere::ui::win32
