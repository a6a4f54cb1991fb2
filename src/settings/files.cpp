#include "settings/files.h"

#include <cctype>
#include <cerrno>
#include <fstream>
#include <iterator>

namespace voxmere::settings {
namespace fs = std::filesystem;
namespace {

// The streams report no cause of their own; the system's errno, where set, tells it.
std::error_code lastError(std::errc fallback) {
    if (errno != 0) return std::error_code(errno, std::generic_category());
    return std::make_error_code(fallback);
}

}  // namespace

fs::path toPath(std::string_view utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string fromPath(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

Error fileError(std::string_view operation, std::string_view name, const std::error_code& code) {
    std::string reason = code.message();
    if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    return makeError("{} {}: {}", operation, name, reason);
}

std::pair<bool, MaybeError> exists(const std::string& name) {
    std::error_code code;
    const fs::file_status status = fs::status(toPath(name), code);
    if (status.type() == fs::file_type::not_found) return {false, std::nullopt};
    if (code) return {false, fileError("stat", name, code)};
    return {true, std::nullopt};
}

MaybeError readFile(const std::string& name, std::string& content) {
    std::error_code code;
    const fs::path path = toPath(name);
    if (fs::is_directory(path, code)) {
        return fileError("read", name, std::make_error_code(std::errc::is_a_directory));
    }
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) return fileError("open", name, lastError(std::errc::permission_denied));
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return fileError("read", name, std::make_error_code(std::errc::io_error));
    return std::nullopt;
}

MaybeError writeFile(const std::string& name, std::string_view content) {
    const fs::path path = toPath(name);
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return fileError("open", name, lastError(std::errc::permission_denied));
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    if (!out) return fileError("write", name, std::make_error_code(std::errc::io_error));
    return std::nullopt;
}

MaybeError replaceFileContent(const std::string& name, std::string_view content) {
    const fs::path path = toPath(name);
    std::error_code code;
    const fs::file_status status = fs::status(path, code);
    if (code) return fileError("open", name, code);
    constexpr fs::perms anyWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    // Renaming would replace a read-only file regardless of its bits, and so would any write by
    // an administrator: the bits are the user's word that the file must stay as it is.
    if ((status.permissions() & anyWrite) == fs::perms::none) {
        return fileError("open", name, std::make_error_code(std::errc::permission_denied));
    }

    const std::string temporaryName = name + ".tmp";
    const fs::path temporary = toPath(temporaryName);
    if (MaybeError error = writeFile(temporaryName, content)) {
        // Only what this call may have written half-way is removed.
        if (fs::is_regular_file(temporary, code)) fs::remove(temporary, code);
        return error;
    }
    fs::permissions(temporary, status.permissions(), fs::perm_options::replace, code);
    if (code) {
        Error error = fileError("chmod", temporaryName, code);
        fs::remove(temporary, code);
        return error;
    }
    fs::rename(temporary, path, code);
    if (code) {
        Error error = fileError("rename", temporaryName, code);
        fs::remove(temporary, code);
        return error;
    }
    return std::nullopt;
}

}  // namespace voxmere::settings
