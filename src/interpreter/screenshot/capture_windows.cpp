/*
 * Copies the primary monitor into an RGBA image through GDI. Each call creates and frees its own
 * memory context and bitmap, and only the image's storage is carried over. Failures after GetDC
 * are held in error, so that one cleanup path serves every outcome.
 */
#include <windows.h>

#include "interpreter/screenshot/capture.h"

namespace voxmere::screenshot {

// The screen's device context, sized in device pixels of the primary monitor, copied into a
// 32-bit top-down bitmap and reordered from BGRA to RGBA.
Result<Image> capturePrimaryMonitor(Image image) {
    HDC screen = GetDC(nullptr);
    if (!screen) return makeError("GetDC failed");
    const int width = GetDeviceCaps(screen, DESKTOPHORZRES);
    const int height = GetDeviceCaps(screen, DESKTOPVERTRES);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height puts the top row first, matching the image's row order.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    MaybeError error;
    if (!memory || !bitmap) {
        error = makeError("could not create a bitmap of {}x{}", width, height);
    } else {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        if (!BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY)) {
            error = makeError("BitBlt failed: {}", GetLastError());
        } else {
            // GDI may batch the copy, so it is flushed before the bits are read directly.
            GdiFlush();
            image.resize(width, height);
            const auto* in = static_cast<const std::uint8_t*>(bits);
            std::uint8_t* out = image.pixels.data();
            // Rows of 32-bit pixels have no padding, so one flat loop covers them all.
            for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
                out[i] = in[i + 2];
                out[i + 1] = in[i + 1];
                out[i + 2] = in[i];
                out[i + 3] = 255;
            }
        }
        // A bitmap cannot be deleted while it is selected into a context.
        SelectObject(memory, previous);
    }
    if (bitmap) DeleteObject(bitmap);
    if (memory) DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    if (error) return *error;
    return image;
}

}  // namespace voxmere::screenshot
