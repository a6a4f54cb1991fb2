#pragma once
// Small pieces every Win32 window of the layer uses: owned GDI objects, the system's error
// text, the font, and text conversion for the wide API.

#include <windows.h>

#include <memory>
#include <string>
#include <type_traits>

#include "ui/geometry.h"

namespace voxmere::ui::win32 {

// A GDI object (font, brush, bitmap) deleted with its owner.
template <typename Handle>
struct GdiDeleter {
    void operator()(Handle handle) const { DeleteObject(handle); }
};
template <typename Handle>
using Gdi = std::unique_ptr<std::remove_pointer_t<Handle>, GdiDeleter<Handle>>;
using Font = Gdi<HFONT>;
using Brush = Gdi<HBRUSH>;
using Bitmap = Gdi<HBITMAP>;

// Selects an object into a device context until the end of the scope.
class Selected {
public:
    Selected(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    ~Selected() { SelectObject(dc_, previous_); }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// The system's text for an error code (GetLastError), without the closing line break.
std::string systemErrorText(DWORD code);

// "Roboto" at the given cell height, bold or normal; ClearType.
Font createFont(int height, bool bold);

COLORREF grey(int level);

// One of the system's cursors (IDC_ARROW, IDC_HAND).
HCURSOR systemCursor(LPCSTR id);

RECT toRect(const ControlRectangle& r);

}  // namespace voxmere::ui::win32
