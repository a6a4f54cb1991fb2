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

#include "image_files.h"

namespace voxmere::ui {
namespace {

using ::testing::HasSubstr;


std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What sits at a converted image's name is replaced, never written through: a link to a file
// elsewhere or a second name of one leaves that file as it was.
TEST_F(ImageFiles, NeverWritesThroughLinksAtTheImageNames) {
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
        EXPECT_EQ(load(name).width, 18) << name;
    }
}

// A FIFO at an image's name, the picture's or the converted one's, is never opened: converting
// must not wait for a process on its other end.
TEST_F(ImageFiles, AFifoAtAnImageNameDoesNotBlock) {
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
            EXPECT_EQ(load(c.fifo).width, 18);
        } else {
            ASSERT_TRUE(error);
            EXPECT_THAT(error->message(), HasSubstr("failed to open input file: "));
            EXPECT_THAT(error->message(), HasSubstr("images/help.png: not a regular file"));
        }
    }
}

}  // namespace
}  // namespace voxmere::ui
