#pragma once
// Pictures of the primary monitor for display tests: taken, kept as artifacts, read by pixel.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

#include <stb_image_write.h>

#include "interpreter/screenshot/capture.h"
#include "interpreter/screenshot/image.h"

namespace voxmere::support {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "rgb(" << c.r << "," << c.g << "," << c.b << ")";
}

inline Rgb pixel(const screenshot::Image& image, int x, int y) {
    const std::uint8_t* p = image.at(x, y);
    return {p[0], p[1], p[2]};
}

// Keeps the picture as <folder>/<name>.png, for a person to look at.
inline void keep(const screenshot::Image& image, const std::filesystem::path& folder, const std::string& name) {
    std::filesystem::create_directories(folder);
    stbi_write_png((folder / (name + ".png")).string().c_str(), image.width, image.height, 4, image.pixels.data(),
                   image.width * 4);
}

// The primary monitor now, kept as <folder>/<name>.png; empty (and the test failed) when the
// capture failed.
inline screenshot::Image capture(const std::filesystem::path& folder, const std::string& name) {
    Result<screenshot::Image> captured = screenshot::capturePrimaryMonitor();
    EXPECT_TRUE(captured) << captured.error().message();
    screenshot::Image image = captured ? std::move(*captured) : screenshot::Image{};
    keep(image, folder, name);
    return image;
}

}  // namespace voxmere::support
