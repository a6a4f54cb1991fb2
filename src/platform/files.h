#pragma once
// Reading and replacing files without being led astray by whatever sits at their names: only
// regular files are read, and never by waiting on a FIFO or a device; a replacement is written to
// a new file made exclusively beside its target and then renamed over it, so a link planted at
// either name is never written through.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace voxmere::platform {

// The operation that failed ("open", "read", "create", "write", "rename", ...) and why.
struct FileFailure {
    std::string operation;
    std::error_code code;
};
using MaybeFileFailure = std::optional<FileFailure>;

// Why a file that the system would have read or written is refused.
enum class FileRefusal { NotRegularFile = 1, TooLarge = 2, Link = 3, SeveralNames = 4 };
std::error_code refusalCode(FileRefusal refusal);

// The whole content of the regular file at path (a link to one is followed); a file of more than
// maxBytes is refused.
MaybeFileFailure readRegularFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& content);

// The regular file at path, created when missing (read and write for everybody, as the user's
// umask allows), emptied and opened for reading and writing without buffering. Nothing at the
// name is followed or written through: a symbolic link there is refused, and so is a file that
// has other names (a hard link), a FIFO or a device. The caller closes the file.
MaybeFileFailure openEmptiedRegularFile(const std::filesystem::path& path, std::FILE*& file);

// What a chain of symbolic links at path finally names; path itself when it is no link.
MaybeFileFailure resolveLinks(const std::filesystem::path& path, std::filesystem::path& target);

// Puts content at path in one step. A new file with a unique name is created exclusively in
// path's directory (an existing name or link there is never opened), written, given the
// permissions when there are any (else those of any new file; on Windows it takes the security
// its directory gives), flushed to disk and renamed over path. Whatever sat at path, a file or a link, is replaced and never written through.
MaybeFileFailure replaceFile(const std::filesystem::path& path, std::string_view content,
                             std::optional<std::filesystem::perms> permissions);

// The rest of an open file into content, through readChunk (the bytes it read, 0 at the end, below
// 0 on a failure that describeFailure then names). More than maxBytes is refused: the file may
// have grown since its size was checked.
MaybeFileFailure readUpTo(std::size_t maxBytes, std::string& content,
                          const std::function<std::int64_t(char* buffer, std::size_t size)>& readChunk,
                          const std::function<FileFailure()>& describeFailure);

// A fresh hidden name in path's directory for the file that is to replace path.
std::filesystem::path temporaryNameBeside(const std::filesystem::path& path);

}  // namespace voxmere::platform
