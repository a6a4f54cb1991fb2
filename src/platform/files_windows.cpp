#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>

#include "platform/files.h"

namespace voxmere::platform {
namespace {

namespace fs = std::filesystem;

FileFailure crtFailure(const char* operation, int error = errno) {
    return {operation, std::error_code(error, std::generic_category())};
}

FileFailure systemFailure(const char* operation, DWORD error = GetLastError()) {
    return {operation, std::error_code(static_cast<int>(error), std::system_category())};
}

class CrtDescriptor {
public:
    explicit CrtDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~CrtDescriptor() {
        if (descriptor_ >= 0) _close(descriptor_);
    }
    CrtDescriptor(const CrtDescriptor&) = delete;
    CrtDescriptor& operator=(const CrtDescriptor&) = delete;

    int get() const { return descriptor_; }
    bool valid() const { return descriptor_ >= 0; }

private:
    int descriptor_;
};

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (valid()) CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Hands the handle to a new owner.
    void release() { handle_ = INVALID_HANDLE_VALUE; }
    // Closes now, as the result tells whether written data reached the file.
    bool close() {
        const BOOL closed = CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        return closed != 0;
    }

private:
    HANDLE handle_;
};

MaybeFileFailure checkRegular(const struct _stat64& info, std::size_t maxBytes) {
    if ((info.st_mode & _S_IFMT) == _S_IFDIR) return crtFailure("read", EISDIR);
    // Pipes and character devices (CON, NUL, COM1) report other types.
    if ((info.st_mode & _S_IFMT) != _S_IFREG) return FileFailure{"read", refusalCode(FileRefusal::NotRegularFile)};
    if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
        return FileFailure{"read", refusalCode(FileRefusal::TooLarge)};
    }
    return std::nullopt;
}

MaybeFileFailure writeAll(HANDLE file, std::string_view content) {
    while (!content.empty()) {
        const DWORD chunk = content.size() > 1u << 30 ? 1u << 30 : static_cast<DWORD>(content.size());
        DWORD written = 0;
        if (!WriteFile(file, content.data(), chunk, &written, nullptr)) return systemFailure("write");
        content.remove_prefix(written);
    }
    return std::nullopt;
}

}  // namespace

MaybeFileFailure readRegularFile(const fs::path& path, std::size_t maxBytes, std::string& content) {
    struct _stat64 info {};
    if (_wstat64(path.c_str(), &info) != 0) return crtFailure("open");
    if (MaybeFileFailure refused = checkRegular(info, maxBytes)) return refused;
    const CrtDescriptor file(_wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT));
    if (!file.valid()) return crtFailure("open");
    if (_fstat64(file.get(), &info) != 0) return crtFailure("read");
    if (MaybeFileFailure refused = checkRegular(info, maxBytes)) return refused;

    return readUpTo(
        maxBytes, content,
        [&file](char* buffer, std::size_t size) -> std::int64_t {
            return _read(file.get(), buffer, static_cast<unsigned int>(size));
        },
        [] { return crtFailure("read"); });
}

MaybeFileFailure openEmptiedRegularFile(const fs::path& path, std::FILE*& file) {
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than what it names, so that it can
    // be refused; what was opened is checked before anything is emptied. Others may read and
    // write the file meanwhile, as with the C runtime's own opening.
    Handle opened(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!opened.valid()) return systemFailure("open");
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(opened.get(), &information)) return systemFailure("open");
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return FileFailure{"open", refusalCode(FileRefusal::Link)};
    }
    if (GetFileType(opened.get()) != FILE_TYPE_DISK || (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return FileFailure{"open", refusalCode(FileRefusal::NotRegularFile)};
    }
    if (information.nNumberOfLinks > 1) return FileFailure{"open", refusalCode(FileRefusal::SeveralNames)};
    if (!SetEndOfFile(opened.get())) return systemFailure("truncate");
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(opened.get()), _O_RDWR | _O_BINARY);
    if (descriptor < 0) return crtFailure("open");
    opened.release();
    std::FILE* stream = _fdopen(descriptor, "w+b");
    if (stream == nullptr) {
        const int error = errno;
        _close(descriptor);
        return crtFailure("open", error);
    }
    std::setvbuf(stream, nullptr, _IONBF, 0);
    file = stream;
    return std::nullopt;
}

MaybeFileFailure resolveLinks(const fs::path& path, fs::path& target) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return systemFailure("open");
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        target = path;
        return std::nullopt;
    }
    // Opening follows the links; the system then names the file it reached.
    const Handle file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) return systemFailure("open");
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(file.get(), name.data(), static_cast<DWORD>(name.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return systemFailure("open");
        if (length < name.size()) {
            name.resize(length);
            break;
        }
        name.resize(length);  // the size needed, terminator included
    }
    target = fs::path(name);
    return std::nullopt;
}

// Permission bits mean nothing to Windows beyond the read-only attribute, which the caller has
// already refused; the new file takes the security its directory gives.
MaybeFileFailure replaceFile(const fs::path& path, std::string_view content, std::optional<fs::perms>) {
    // CREATE_NEW never opens an existing name, a link included; a clash only means another name
    // is tried.
    fs::path temporary;
    HANDLE created = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && created == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = temporaryNameBeside(path);
        created = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return systemFailure("create");
    }
    if (created == INVALID_HANDLE_VALUE) return systemFailure("create", ERROR_FILE_EXISTS);
    Handle file(created);

    MaybeFileFailure result = writeAll(file.get(), content);
    if (!result && !FlushFileBuffers(file.get())) result = systemFailure("write");
    if (!file.close() && !result) result = systemFailure("write");
    // The rename replaces whatever sits at the name, a link included, and never follows it.
    if (!result && !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        result = systemFailure("rename");
    }
    if (result) DeleteFileW(temporary.c_str());
    return result;
}

}  // namespace voxmere::platform
