#pragma once
// Toolbar images a window layer's test can tell apart on the screen: microphone on green, off
// red, pause blue, close and help white, 32 pixels square, written into <root>/images with the
// shipped window icon beside them, as the program finds them in its data directory.

#include <stb_image_write.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/screen_pixels.h"

namespace voxmere::support {

inline const Rgb buttonOnGreen{0, 200, 0};
inline const Rgb buttonOffRed{200, 0, 0};
inline const Rgb buttonPauseBlue{0, 0, 200};

// Whether the microphone images' left halves are fully transparent black, so that a fringe of
// black where transparency was lost would show there.
enum class ButtonAlpha { Opaque, MicrophoneLeftHalfTransparent };

// False when an image could not be written.
inline bool writeButtonImages(const std::filesystem::path& root, ButtonAlpha alpha = ButtonAlpha::Opaque) {
    std::filesystem::create_directories(root / "images");
    const std::pair<const char*, Rgb> images[] = {{"microphone-on", buttonOnGreen},
                                                  {"microphone-off", buttonOffRed},
                                                  {"microphone-pause", buttonPauseBlue},
                                                  {"close", {255, 255, 255}},
                                                  {"help", {255, 255, 255}}};
    for (const auto& [name, colour] : images) {
        const bool microphone = std::string(name).starts_with("microphone");
        std::vector<std::uint8_t> pixels;
        for (int i = 0; i < 32 * 32; ++i) {
            const bool opaque = alpha == ButtonAlpha::Opaque || !microphone || i % 32 >= 16;
            if (opaque) {
                pixels.insert(pixels.end(), {static_cast<std::uint8_t>(colour.r), static_cast<std::uint8_t>(colour.g),
                                             static_cast<std::uint8_t>(colour.b), 255});
            } else {
                pixels.insert(pixels.end(), {0, 0, 0, 0});
            }
        }
        const std::string path = (root / "images" / (std::string(name) + ".png")).string();
        if (stbi_write_png(path.c_str(), 32, 32, 4, pixels.data(), 32 * 4) == 0) return false;
    }
    std::error_code code;
    std::filesystem::copy_file(std::filesystem::path(VOXMERE_DATA_DIR) / "images" / "icon.ico",
                               root / "images" / "icon.ico", code);
    return !code;
}

}  // namespace voxmere::support
