// What was planted at log.txt's name (links and FIFOs, which only this system's tests can make).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "log/log.h"
#include "log_fixture.h"

namespace voxmere::log {
namespace {

namespace fs = std::filesystem;


// The start directory may be anybody's: whatever was planted at log.txt, no other file is
// emptied, created or written, and the reason reaches the user.
TEST_F(LogTest, NeverWritesThroughWhatIsPlantedAtItsName) {
    const fs::path outside = directory_ / "outside";
    fs::create_directory(outside);
    const struct {
        const char* planted;
        std::function<void()> plant;
        const char* reason;
    } cases[] = {
        {"a link to a file", [&] { fs::create_symlink(outside / "target", "log.txt"); }, "a symbolic link"},
        {"a link to nothing", [&] { fs::create_symlink(outside / "missing", "log.txt"); }, "a symbolic link"},
        {"a second name of a file", [&] { fs::create_hard_link(outside / "target", "log.txt"); }, "hard link"},
        {"a FIFO", [] { ASSERT_EQ(mkfifo("log.txt", 0600), 0); }, "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.planted);
        std::ofstream(outside / "target", std::ios::binary) << "the user's file";
        fs::remove("log.txt");
        c.plant();
        const MaybeError error = Initialize(false);
        testing::internal::CaptureStdout();
        Info("a line that must go nowhere else");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "a line that must go nowhere else\n");
        Terminate();
        std::ifstream target(outside / "target", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(target), {}), "the user's file");
        EXPECT_FALSE(fs::exists(outside / "missing"));
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->message().rfind("Failed to open log file: open log.txt: ", 0), 0u) << error->message();
        EXPECT_NE(error->message().find(c.reason), std::string::npos) << error->message();
    }
}

}  // namespace
}  // namespace voxmere::log
