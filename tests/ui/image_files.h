/*
 * Decodes image bytes into RGBA pixels and gives a test its own directory under the system's
 * temporary one, where an images folder holds small PNG files made on the spot. Tests convert
 * those, read the results back through load, and catch printed lines through log. SetUp fills the
 * directory and TearDown removes it with whatever the test added.
 */
#pragma once
// What the image tests share: a decoder of the written pictures, and a data directory with the
// toolbar's five pictures as PNG files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <stb_image.h>
#include <stb_image_write.h>

#include "ui/images.h"

namespace voxmere::ui {

inline RgbaImage decode(const std::vector<std::uint8_t>& bytes) {
    int w = 0;
    int h = 0;
    int n = 0;
    // The 4 asks for four channels whatever the file stores, which is why w · h · 4 bytes are
    // copied; n only receives the file's own count.
    stbi_uc* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 4);
    EXPECT_NE(data, nullptr) << stbi_failure_reason();
    RgbaImage image{w, h, std::vector<std::uint8_t>(data, data + static_cast<std::size_t>(w) * h * 4)};
    stbi_image_free(data);
    return image;
}

class ImageFiles : public ::testing::Test {
protected:
    void SetUp() override {
        directory = std::filesystem::temp_directory_path() /
                    ("voxmere-images-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(directory / "images");
        std::vector<std::uint8_t> pixels(20 * 10 * 4, 200);
        for (const char* name : {"close", "help", "microphone-off", "microphone-on", "microphone-pause"}) {
            const std::string path = (directory / "images" / (std::string(name) + ".png")).string();
            ASSERT_TRUE(stbi_write_png(path.c_str(), 20, 10, 4, pixels.data(), 20 * 4));
        }
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    RgbaImage load(const char* name) {
        std::ifstream in(directory / "images" / name, std::ios::binary);
        return decode(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
    }

    // Returns what action printed; captures cannot be nested, as GoogleTest allows one at a time.
    std::string log(const std::function<void()>& action) {
        ::testing::internal::CaptureStdout();
        action();
        return ::testing::internal::GetCapturedStdout();
    }

    std::filesystem::path directory;
};

}  // namespace voxmere::ui
