/*
 * Holds the parts of file access that are the same on each platform: turning refusals into error
 * codes, reading in chunks up to a limit, and naming temporary files. The platform's read function
 * hands its own chunk reader and failure describer to the loop here, and its replace function asks
 * for another name when one is taken.
 */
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
            case FileRefusal::Link:
                return "a symbolic link, which is never followed";
            case FileRefusal::SeveralNames:
                return "a file with other names (a hard link), which is never written through";
        }
        return "refused";
    }
};

}  // namespace

std::error_code refusalCode(FileRefusal refusal) {
    // An error_code holds a pointer to its category and compares by address, so one static
    // instance serves all codes.
    static const FileRefusalCategory category;
    return {static_cast<int>(refusal), category};
}

MaybeFileFailure readUpTo(std::size_t maxBytes, std::string& content,
                          const std::function<std::int64_t(char* buffer, std::size_t size)>& readChunk,
                          const std::function<FileFailure()>& describeFailure) {
    content.clear();
    char buffer[65536];
    for (;;) {
        const std::int64_t count = readChunk(buffer, sizeof buffer);
        if (count < 0) return describeFailure();
        if (count == 0) return std::nullopt;
        // Checked before appending, so content never exceeds the limit: with maxBytes 100000, a
        // chunk of 65536 fits, but 40000 more would make 105536 and is refused.
        if (content.size() + static_cast<std::size_t>(count) > maxBytes) {
            content.clear();
            return FileFailure{"read", refusalCode(FileRefusal::TooLarge)};
        }
        content.append(buffer, static_cast<std::size_t>(count));
    }
}

std::filesystem::path temporaryNameBeside(const std::filesystem::path& path) {
    std::random_device random;
    const std::string suffix = fmt::format(".{:08x}{:08x}.tmp", random(), random());
    // Concatenated, not joined: the leading "." hides the file from listings.
    std::filesystem::path name(".");
    name += path.filename();
    name += suffix;
    // Staying in the same directory keeps the later rename within one file system.
    return path.parent_path() / name;
}

}  // namespace voxmere::platform
