/*
 * Checks the pixel steps on tiny hand-written images, then whole conversions on real files.
 * Encoding, flattening and scaling are compared with values worked out by hand, while
 * ImageProcessor runs on the fixture's PNG files and its BMP results are decoded again. A test
 * keeps one processor for its successive runs, because what a run does depends on the sizes and
 * the outcome of the run before.
 */
#include "ui/images.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <optional>
#include <thread>

#include <stb_image.h>
#include <stb_image_write.h>

#include "image_files.h"

namespace voxmere::ui {
namespace {

using ::testing::HasSubstr;


// Little-endian: the bytes 122, 0, 0, 0 read as 122. The top byte is made unsigned before its
// shift, since 128 or more shifted by 24 does not fit in an int.
std::uint32_t read32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

TEST(EncodeBmp, WritesA32BitBitmapWithAlphaBottomUp) {
    // 2 × 2: red, green / blue, half-transparent white
    const RgbaImage image{2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128}};
    const std::vector<std::uint8_t> bmp = encodeBmp(image);
    // 14 + 108 = 122 bytes of headers, then 2 · 2 · 4 = 16 of pixels. It is an ASSERT because the
    // fixed offsets below would read past the end of a shorter result.
    ASSERT_EQ(bmp.size(), 14u + 108u + 16u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(read32(bmp, 2), bmp.size());
    EXPECT_EQ(read32(bmp, 10), 122u);  // pixel data offset
    EXPECT_EQ(read32(bmp, 14), 108u);  // header size
    EXPECT_EQ(read32(bmp, 18), 2u);
    EXPECT_EQ(read32(bmp, 22), 2u);    // positive height: bottom-up
    EXPECT_EQ(bmp[28], 32);            // bits per pixel
    EXPECT_EQ(read32(bmp, 30), 3u);    // bit fields
    EXPECT_EQ(read32(bmp, 66), 0xFF000000u);  // alpha mask
    // the bottom row comes first, in B, G, R, A order
    EXPECT_EQ(std::vector<std::uint8_t>(bmp.begin() + 122, bmp.begin() + 130),
              (std::vector<std::uint8_t>{255, 0, 0, 255, 255, 255, 255, 128}));
    const RgbaImage back = decode(bmp);
    EXPECT_EQ(back.width, 2);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.pixels, image.pixels);
}

TEST(FlattenOnto, BlendsEachPixelOverTheBackgroundAndMakesItOpaque) {
    // Opaque white, fully transparent black, half-transparent red, a quarter-opaque green.
    const RgbaImage image{4, 1, {255, 255, 255, 255, 0, 0, 0, 0, 255, 0, 0, 128, 0, 255, 0, 64}};
    // Results are rounded to the nearest value: the red pixel gives 128 + 14.94 = 142.94, so 143,
    // and the green one's 22.47 becomes 22.
    const RgbaImage flat = flattenOnto(image, 30, 30, 30);
    EXPECT_EQ(flat.width, 4);
    EXPECT_EQ(flat.height, 1);
    EXPECT_EQ(flat.pixels, (std::vector<std::uint8_t>{255, 255, 255, 255,  // unchanged
                                                     30, 30, 30, 255,     // the background, not black
                                                     143, 15, 15, 255,    // 255·128/255 + 30·127/255
                                                     22, 86, 22, 255}));  // 30·191/255, 255·64/255 + 30·191/255
}

TEST(ScaleIntoSquare, StretchesWithoutKeepingTheAspectRatio) {
    // 8 × 2: left half opaque red, right half fully transparent
    RgbaImage source{8, 2, std::vector<std::uint8_t>(8 * 2 * 4, 0)};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            std::uint8_t* p = &source.pixels[(y * 8 + x) * 4];
            p[0] = 255;
            p[3] = 255;
        }
    }
    const RgbaImage square = scaleIntoSquare(source, 16);
    ASSERT_EQ(square.width, 16);
    ASSERT_EQ(square.height, 16);
    // Rows 0 and 15 would be empty if the 8 × 2 shape were kept, as 16 × 4. Columns 1 and 14 lie
    // well away from column 8, where scaling may mix the halves.
    for (int y : {0, 8, 15}) {
        const std::uint8_t* left = &square.pixels[(y * 16 + 1) * 4];
        const std::uint8_t* right = &square.pixels[(y * 16 + 14) * 4];
        EXPECT_EQ(left[0], 255) << y;
        EXPECT_EQ(left[3], 255) << y;
        EXPECT_EQ(right[3], 0) << y;
    }
}


TEST_F(ImageFiles, ConvertsOnlyWhenTheSizesChange) {
    ImageProcessor processor(directory);
    std::optional<Result<bool>> written;
    EXPECT_EQ(log([&] { written = processor.processImages(40, 18); }), "UI: processing image files: 40, 18\n");
    ASSERT_TRUE(*written) << written->error().message();
    // The first star opens the optional, the second the Result: true means converted, false means
    // skipped.
    EXPECT_TRUE(**written);
    EXPECT_EQ(load("microphone-on.bmp").width, 40);
    EXPECT_EQ(load("microphone-pause.bmp").height, 40);
    EXPECT_EQ(load("close.bmp").width, 18);
    EXPECT_EQ(load("help.bmp").height, 18);

    // The missing file is the probe: it stays missing after a second run with 40, 18, so the sizes
    // decide, not whether the files are there.
    std::filesystem::remove(directory / "images" / "help.bmp");
    EXPECT_EQ(log([&] { written = processor.processImages(40, 18); }), "UI: skip image processing\n");
    ASSERT_TRUE(*written) << written->error().message();
    EXPECT_FALSE(**written);
    EXPECT_FALSE(std::filesystem::exists(directory / "images" / "help.bmp"));

    log([&] { written = processor.processImages(60, 27); });
    ASSERT_TRUE(*written) << written->error().message();
    EXPECT_TRUE(**written);
    EXPECT_EQ(load("help.bmp").width, 27);
    EXPECT_EQ(load("microphone-off.bmp").width, 60);
}

TEST_F(ImageFiles, ReportsWhichImageFailed) {
    {
        // The inner block closes the stream, so the bad content is on disk before the processor
        // reads it.
        std::ofstream broken(directory / "images" / "help.png", std::ios::trunc);
        broken << "not a picture";
    }
    ImageProcessor processor(directory);
    MaybeError error;
    log([&] { error = processor.processImages(40, 18).maybeError(); });
    ASSERT_TRUE(error);
    EXPECT_THAT(error->message(), HasSubstr("failed to process image images/help.png: failed to decode the image: "));
    // A failed run is tried again next time.
    std::filesystem::remove(directory / "images" / "help.png");
    // The sizes are the same as before, yet the message changes from decoding to opening, so the
    // run was not skipped.
    log([&] { error = processor.processImages(40, 18).maybeError(); });
    ASSERT_TRUE(error);
    EXPECT_THAT(error->message(), HasSubstr("failed to process image images/help.png: failed to open input file: "));
}

}  // namespace
}  // namespace voxmere::ui
