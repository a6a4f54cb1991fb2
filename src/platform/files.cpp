#include "platform/files.h"

#include <random>

#include <fmt/format.h>

namespace voxmere::platform {
namespace {

class FileRefusalCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "file refusal"; }
    std::string message(int value) const override {
        switch (static_cast<FileRefusal>(value)) {
            case FileRefusal::NotRegularFile:
                return "not a regular file";
            case FileRefusal::TooLarge:
                return "file too large";
        }
        return "refused";
    }
};

}  // namespace

std::error_code refusalCode(FileRefusal refusal) {
    static const FileRefusalCategory category;
    return {static_cast<int>(refusal), category};
}

std::filesystem::path temporaryNameBeside(const std::filesystem::path& path) {
    std::random_device random;
    const std::string suffix = fmt::format(".{:08x}{:08x}.tmp", random(), random());
    // Concatenated, not joined: the leading "." hides the file from listings.
    std::filesystem::path name(".");
    name += path.filename();
    name += suffix;
    return path.parent_path() / name;
}

}  // namespace voxmere::platform
