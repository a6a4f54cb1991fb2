// Writes the program's icon at the sizes a Linux desktop's icon theme asks for, from one of the
// toolbar's pictures, so that the menu entry and the window list show the same microphone.
// Usage: voxmere-icon-sizes <source.png> <output directory> <size>...
// Each size N goes to <output directory>/NxN/voxmere.png.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <stb_image.h>
#include <stb_image_resize.h>
#include <stb_image_write.h>

namespace {

struct PixelsFree {
    void operator()(unsigned char* pixels) const { stbi_image_free(pixels); }
};

constexpr int rgba = 4;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <source.png> <output directory> <size>...\n", argv[0]);
        return 2;
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    const std::unique_ptr<unsigned char, PixelsFree> source(stbi_load(argv[1], &width, &height, &channels, rgba));
    if (!source) {
        std::fprintf(stderr, "cannot read %s: %s\n", argv[1], stbi_failure_reason());
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size <= 0 || size > 1024) {
            std::fprintf(stderr, "not an icon size: %s\n", argv[i]);
            return 2;
        }
        std::vector<unsigned char> scaled(static_cast<std::size_t>(size) * size * rgba);
        if (stbir_resize_uint8(source.get(), width, height, 0, scaled.data(), size, size, 0, rgba) == 0) {
            std::fprintf(stderr, "cannot scale %s to %d pixels\n", argv[1], size);
            return 1;
        }
        const std::filesystem::path directory =
            std::filesystem::path(argv[2]) / (std::to_string(size) + "x" + std::to_string(size));
        std::error_code error;
        std::filesystem::create_directories(directory, error);
        const std::string file = (directory / "voxmere.png").string();
        if (error || stbi_write_png(file.c_str(), size, size, rgba, scaled.data(), size * rgba) == 0) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            return 1;
        }
    }
    return 0;
}
