#pragma once
// What a window shows on a 1920×1080 desktop, read from the window's own surface. Wine's screen
// capture leaves layered windows out (as the program's own capture does on Windows), so the guide
// overlay is read this way, where its transparent parts have the key colour.

#include <windows.h>

#include <cstdint>

#include "interpreter/screenshot/screenshot.h"

namespace voxmere::support {

inline screenshot::Image captureWindowSurface(HWND from) {
    HDC screen = GetDC(from);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 1920;
    info.bmiHeader.biHeight = -1080;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, 1920, 1080, screen, 0, 0, SRCCOPY | CAPTUREBLT);
    GdiFlush();
    screenshot::Image image;
    image.resize(1920, 1080);
    const auto* in = static_cast<const std::uint8_t*>(bits);
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = in[i + 2];
        image.pixels[i + 1] = in[i + 1];
        image.pixels[i + 2] = in[i];
        image.pixels[i + 3] = 255;
    }
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(from, screen);
    return image;
}

}  // namespace voxmere::support
