#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "platform/files.h"

namespace voxmere::platform {
namespace {

namespace fs = std::filesystem;

FileFailure failure(const char* operation, int error = errno) {
    return {operation, std::error_code(error, std::generic_category())};
}

class Descriptor {
public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    ~Descriptor() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return descriptor_; }
    bool valid() const { return descriptor_ >= 0; }
    // Hands the descriptor to a new owner.
    void release() { descriptor_ = -1; }
    // Closes now, as the result of close tells whether written data reached the file.
    int close() {
        const int result = ::close(descriptor_);
        descriptor_ = -1;
        return result;
    }

private:
    int descriptor_;
};

MaybeFileFailure checkRegular(const struct stat& info, std::size_t maxBytes) {
    if (S_ISDIR(info.st_mode)) return failure("read", EISDIR);
    if (!S_ISREG(info.st_mode)) return FileFailure{"read", refusalCode(FileRefusal::NotRegularFile)};
    if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
        return FileFailure{"read", refusalCode(FileRefusal::TooLarge)};
    }
    return std::nullopt;
}

MaybeFileFailure writeAll(int descriptor, std::string_view content) {
    while (!content.empty()) {
        const ssize_t written = ::write(descriptor, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return failure("write");
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return std::nullopt;
}

}  // namespace

MaybeFileFailure readRegularFile(const fs::path& path, std::size_t maxBytes, std::string& content) {
    // Checked before opening: opening a FIFO for reading waits for a writer.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return failure("open");
    if (MaybeFileFailure refused = checkRegular(info, maxBytes)) return refused;
    // Non-blocking all the same, should the name change between the check and the opening.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.valid()) return failure("open");
    if (::fstat(file.get(), &info) != 0) return failure("read");
    if (MaybeFileFailure refused = checkRegular(info, maxBytes)) return refused;

    return readUpTo(
        maxBytes, content,
        [&file](char* buffer, std::size_t size) -> std::int64_t {
            ssize_t count;
            do count = ::read(file.get(), buffer, size);
            while (count < 0 && errno == EINTR);
            return count;
        },
        [] { return failure("read"); });
}

MaybeFileFailure openEmptiedRegularFile(const fs::path& path, std::FILE*& file) {
    // O_NOFOLLOW fails on a link instead of opening what it names; O_NONBLOCK keeps a FIFO from
    // waiting for a reader. What was opened is checked before anything is emptied.
    Descriptor opened(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    if (!opened.valid()) {
        if (errno == ELOOP) return FileFailure{"open", refusalCode(FileRefusal::Link)};
        return failure("open");
    }
    struct stat info {};
    if (::fstat(opened.get(), &info) != 0) return failure("open");
    if (!S_ISREG(info.st_mode)) return FileFailure{"open", refusalCode(FileRefusal::NotRegularFile)};
    if (info.st_nlink > 1) return FileFailure{"open", refusalCode(FileRefusal::SeveralNames)};
    if (::ftruncate(opened.get(), 0) != 0) return failure("truncate");
    std::FILE* stream = ::fdopen(opened.get(), "w+b");
    if (stream == nullptr) return failure("open");
    opened.release();
    std::setvbuf(stream, nullptr, _IONBF, 0);
    file = stream;
    return std::nullopt;
}

MaybeFileFailure resolveLinks(const fs::path& path, fs::path& target) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return failure("open");
    if (!S_ISLNK(info.st_mode)) {
        target = path;
        return std::nullopt;
    }
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) return failure("open");
    target = resolved.get();
    return std::nullopt;
}

MaybeFileFailure replaceFile(const fs::path& path, std::string_view content, std::optional<fs::perms> permissions) {
    // O_EXCL with O_CREAT never opens an existing name, a link included; a clash only means
    // another name is tried.
    fs::path temporary;
    int descriptor = -1;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temporary = temporaryNameBeside(path);
        // Kept private until the final permissions are set.
        descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            permissions ? 0600 : 0666);
        if (descriptor < 0 && errno != EEXIST) return failure("create");
    }
    if (descriptor < 0) return failure("create", EEXIST);
    Descriptor file(descriptor);

    MaybeFileFailure result;
    if (permissions && ::fchmod(file.get(), static_cast<mode_t>(*permissions & fs::perms::all)) != 0) {
        result = failure("chmod");
    }
    if (!result) result = writeAll(file.get(), content);
    if (!result && ::fsync(file.get()) != 0) result = failure("write");
    if (file.close() != 0 && !result) result = failure("write");
    if (!result && ::rename(temporary.c_str(), path.c_str()) != 0) result = failure("rename");
    if (result) ::unlink(temporary.c_str());
    return result;
}

}  // namespace voxmere::platform
