/*
 * Gives the settings code file access by UTF-8 names, with errors that carry the operation and the
 * name. readFile and replaceFileContent leave the actual reading and replacing to the platform
 * functions and turn their failures into messages, mostly through fileError. Before replacing,
 * replaceFileContent settles which file is meant and which permissions it keeps.
 */
#include "settings/files.h"

#include <cctype>
#include <optional>

#include "platform/files.h"

namespace voxmere::settings {
namespace fs = std::filesystem;
using platform::MaybeFileFailure;

// The detour through u8string makes the bytes count as UTF-8 on every system; from plain char,
// Windows would apply its own code page.
fs::path toPath(std::string_view utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string fromPath(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

Error fileError(std::string_view operation, std::string_view name, const std::error_code& code) {
    std::string reason = code.message();
    // Only the first letter changes: "No such file" becomes "no such file". The cast is needed
    // because tolower is undefined for negative char values.
    if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    return makeError("{} {}: {}", operation, name, reason);
}

Result<bool> exists(const std::string& name) {
    std::error_code code;
    const fs::file_status status = fs::status(toPath(name), code);
    // Tested before the code, since a missing file may set that as well. Links are followed, so a
    // dangling one counts as missing.
    if (status.type() == fs::file_type::not_found) return false;
    if (code) return fileError("stat", name, code);
    return true;
}

Result<std::string> readFile(const std::string& name) {
    std::string content;
    const MaybeFileFailure failure = platform::readRegularFile(toPath(name), maxConfigurationFileBytes, content);
    if (!failure) return content;
    // Has its own message to name the limit: 16 * 1024 * 1024 bytes are shown as 16 MiB.
    if (failure->code == platform::refusalCode(platform::FileRefusal::TooLarge)) {
        return makeError("{} {}: file too large (the limit is {} MiB)", failure->operation, name,
                         maxConfigurationFileBytes / (1024 * 1024));
    }
    return fileError(failure->operation, name, failure->code);
}

MaybeError replaceFileContent(const std::string& name, std::string_view content, LinkHandling links) {
    fs::path target = toPath(name);
    if (links == LinkHandling::ReplaceTarget) {
        if (MaybeFileFailure failure = platform::resolveLinks(toPath(name), target)) {
            return fileError(failure->operation, name, failure->code);
        }
    }
    std::error_code code;
    // Does not follow links: with ReplaceLink a link is seen as a link, so neither the read-only
    // check nor the permissions of the file it names apply.
    const fs::file_status status = fs::symlink_status(target, code);
    std::optional<fs::perms> permissions;
    if (status.type() == fs::file_type::regular) {
        constexpr fs::perms anyWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
        // Renaming would replace a read-only file regardless of its bits, and so would any write
        // by an administrator: the bits are the user's word that the file must stay as it is.
        if ((status.permissions() & anyWrite) == fs::perms::none) {
            return fileError("open", name, std::make_error_code(std::errc::permission_denied));
        }
        permissions = status.permissions();
    } else if (code && status.type() != fs::file_type::not_found) {
        // A missing name is no failure: permissions stays unset and a new file is made.
        return fileError("open", name, code);
    }
    if (MaybeFileFailure failure = platform::replaceFile(target, content, permissions)) {
        return fileError(failure->operation, name, failure->code);
    }
    return std::nullopt;
}

}  // namespace voxmere::settings
