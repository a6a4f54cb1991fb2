#pragma once
// The toolbar's button images: PNG files scaled into transparent squares and written as 32-bit
// BMP files with alpha, which every window layer can load.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "error/error.h"

namespace voxmere::ui {

// RGBA pixels, not premultiplied, rows top to bottom.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// A 32-bit BMP (BITMAPV4HEADER, bit-field masks for B, G, R and alpha, rows bottom to top).
std::vector<std::uint8_t> encodeBmp(const RgbaImage& image);

// The whole picture scaled into a size × size transparent square with Catmull-Rom filtering;
// the aspect ratio is not kept.
RgbaImage scaleIntoSquare(const RgbaImage& source, int size);

// The picture drawn over an opaque background of the given colour, for controls that show
// bitmaps without their alpha: every pixel comes out opaque, edges blended, no dark fringe.
RgbaImage flattenOnto(const RgbaImage& image, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// Converts one PNG file into a size × size BMP file.
MaybeError processImage(const std::filesystem::path& png, const std::filesystem::path& bmp, int size);

// The five toolbar images, converted again only when the sizes change.
class ImageProcessor {
public:
    explicit ImageProcessor(std::filesystem::path directory = {}) : directory_(std::move(directory)) {}

    // True when new images were written; false when nothing changed; an error on failure.
    Result<bool> processImages(int largeSize, int smallSize);

private:
    std::filesystem::path directory_;
    int largeSize_ = 0;
    int smallSize_ = 0;
};

}  // namespace voxmere::ui
