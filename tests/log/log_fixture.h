#pragma once
// The fixture of the log's tests: each test runs in a fresh directory, since the log file lies in
// the working directory.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "log/log.h"

namespace voxmere::log {

class LogTest : public testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
        directory_ = std::filesystem::temp_directory_path() / ("voxmere-log-" + test);
        std::filesystem::remove_all(directory_);
        std::filesystem::create_directories(directory_);
        std::filesystem::current_path(directory_);
    }
    void TearDown() override {
        Terminate();
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(directory_);
    }
    static std::string fileText() {
        std::ifstream in("log.txt", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path previous_, directory_;
};

}  // namespace voxmere::log
