#pragma once
// A fresh directory that is the working directory for one test, with the loader's warnings
// cleared; both are restored afterwards. The settings the test reads go into its own record.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "settings/dynamic.h"
#include "settings/settings.h"
#include "support/temporary_directory.h"

namespace voxmere::settings::testing {

// A relative file name as the program writes it in messages: with the platform's separator.
inline std::string native(const std::string& name) {
    return std::filesystem::path(name).make_preferred().string();
}

using support::readText;
using support::writeText;

class TempDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        directory_.emplace();
        root_ = directory_->path();
        std::filesystem::current_path(root_);
        GetErrorMessages();
    }

    void TearDown() override {
        std::filesystem::current_path(previous_);
        directory_.reset();
        GetErrorMessages();
    }

    const std::filesystem::path& root() const { return root_; }

    // Reads config/settings.yaml into loaded; a failure leaves loaded as it was.
    MaybeError readMain() {
        Result<SettingsData> read = readMainSettings();
        if (!read) return read.error();
        loaded = std::move(*read);
        return std::nullopt;
    }

    // What the test has read.
    SettingsData loaded;
    // The threshold and gap as the setup window changes them, once the test makes them.
    std::optional<DynamicSettings> dynamic;

    // Writes a file relative to the temporary directory.
    void write(const std::string& name, const std::string& text) { writeText(root_ / name, text); }
    std::string read(const std::string& name) const { return readText(root_ / name); }

private:
    std::filesystem::path previous_;
    std::optional<support::TemporaryDirectory> directory_;
    std::filesystem::path root_;
};

}  // namespace voxmere::settings::testing
