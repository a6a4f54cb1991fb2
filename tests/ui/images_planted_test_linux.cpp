// What was planted at the toolbar images' names (links and FIFOs, which only this system's tests
// can make): never written through, never waited on.
#include "ui/images.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <stb_image.h>
#include <stb_image_write.h>

namespace voxmere::ui {
namespace {

using ::testing::HasSubstr;

class PlantedImageFiles : public ::testing::Test {
protected:
    void SetUp() override {
        directory = std::filesystem::temp_directory_path() /
                    ("voxmere-planted-images-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(directory / "images");
        std::vector<std::uint8_t> pixels(20 * 10 * 4, 200);
        for (const char* name : {"close", "help", "microphone-off", "microphone-on", "microphone-pause"}) {
            const std::string path = (directory / "images" / (std::string(name) + ".png")).string();
            ASSERT_TRUE(stbi_write_png(path.c_str(), 20, 10, 4, pixels.data(), 20 * 4));
        }
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    // The width of the picture at the name, 0 when there is none.
    int width(const char* name) {
        std::ifstream in(directory / "images" / name, std::ios::binary);
        const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
        int w = 0, h = 0, n = 0;
        return stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n) ? w : 0;
    }

    std::string log(const std::function<void()>& action) {
        ::testing::internal::CaptureStdout();
        action();
        return ::testing::internal::GetCapturedStdout();
    }

    std::filesystem::path directory;
};

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What sits at a converted image's name is replaced, never written through: a link to a file
// elsewhere or a second name of one leaves that file as it was.
TEST_F(PlantedImageFiles, NeverWritesThroughLinksAtTheImageNames) {
    const std::filesystem::path outside = directory / "outside";
    std::filesystem::create_directories(outside);
    for (const char* name : {"linked", "second-name"}) {
        std::ofstream(outside / name, std::ios::binary) << "the user's " << name << " file";
    }
    std::filesystem::create_symlink(outside / "linked", directory / "images" / "close.bmp");
    std::filesystem::create_hard_link(outside / "second-name", directory / "images" / "help.bmp");

    ImageProcessor processor(directory);
    std::optional<Result<bool>> written;
    log([&] { written = processor.processImages(40, 18); });
    ASSERT_TRUE(*written) << written->error().message();

    for (const char* name : {"linked", "second-name"}) {
        EXPECT_TRUE(readAll(outside / name) == "the user's " + std::string(name) + " file") << name << " was written";
    }
    for (const char* name : {"close.bmp", "help.bmp"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(directory / "images" / name)));
        EXPECT_EQ(std::filesystem::hard_link_count(directory / "images" / name), 1u) << name;
        EXPECT_EQ(width(name), 18) << name;
    }
}

// A FIFO at an image's name, the picture's or the converted one's, is never opened: converting
// must not wait for a process on its other end.
TEST_F(PlantedImageFiles, AFifoAtAnImageNameDoesNotBlock) {
    struct Case {
        const char* fifo;
        bool converts;
    };
    for (const Case& c : {Case{"help.bmp", true}, Case{"help.png", false}}) {
        SCOPED_TRACE(c.fifo);
        const std::filesystem::path fifo = directory / "images" / c.fifo;
        std::filesystem::remove(fifo);
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // On a thread of its own, which a conversion stuck on the FIFO leaves behind.
        auto processor = std::make_shared<ImageProcessor>(directory);
        auto finished = std::make_shared<std::promise<MaybeError>>();
        std::future<MaybeError> result = finished->get_future();
        std::thread([processor, finished] { finished->set_value(processor->processImages(40, 18).maybeError()); })
            .detach();
        if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the conversion waits on the FIFO";
            continue;
        }
        const MaybeError error = result.get();
        if (c.converts) {
            EXPECT_FALSE(error) << error->message();
            EXPECT_EQ(width(c.fifo), 18);
        } else {
            ASSERT_TRUE(error);
            EXPECT_THAT(error->message(), HasSubstr("failed to open input file: "));
            EXPECT_THAT(error->message(), HasSubstr("images/help.png: not a regular file"));
        }
    }
}

}  // namespace
}  // namespace voxmere::ui
