#pragma once
// A fresh directory that is the working directory for one test, with the settings state
// cleared; both are restored afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "settings/dynamic.h"
#include "settings/settings.h"

namespace voxmere::settings::testing {

inline std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeText(const std::filesystem::path& path, const std::string& text) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

class TempDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::random_device random;
        root_ = std::filesystem::temp_directory_path() /
                ("voxmere-settings-" + std::to_string(random()) + "-" + std::to_string(random()));
        std::filesystem::create_directories(root_);
        std::filesystem::current_path(root_);
        Settings = SettingsData{};
        AudioDataFormat = AudioDataFormatInt16;
        GetErrorMessages();
    }

    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::permissions(root_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
        std::filesystem::remove_all(root_, ignored);
        Settings = SettingsData{};
        GetErrorMessages();
    }

    const std::filesystem::path& root() const { return root_; }

    // Writes a file relative to the temporary directory.
    void write(const std::string& name, const std::string& text) { writeText(root_ / name, text); }
    std::string read(const std::string& name) const { return readText(root_ / name); }

private:
    std::filesystem::path previous_;
    std::filesystem::path root_;
};

}  // namespace voxmere::settings::testing
