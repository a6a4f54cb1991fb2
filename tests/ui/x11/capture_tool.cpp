// Saves the primary monitor as a PNG file: the display tests' screenshots of the real program.
// Usage: capture_tool <file.png>

#include <cstdio>

#include <stb_image_write.h>

#include "interpreter/screenshot/capture.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <file.png>\n", argv[0]);
        return 2;
    }
    const voxmere::Result<voxmere::screenshot::Image> image = voxmere::screenshot::capturePrimaryMonitor();
    if (!image) {
        std::fprintf(stderr, "capture failed: %s\n", image.error().message().c_str());
        return 1;
    }
    return stbi_write_png(argv[1], image->width, image->height, 4, image->pixels.data(), image->width * 4) ? 0 : 1;
}
