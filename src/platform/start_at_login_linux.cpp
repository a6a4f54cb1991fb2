#include "platform/start_at_login.h"

#include <string_view>
#include <system_error>

#include "platform/files.h"
#include "platform/xdg_directories.h"

namespace voxmere::platform {
namespace {

// The desktop's autostart entry, in $XDG_CONFIG_HOME/autostart (by default ~/.config/autostart).
// Empty where the environment names no home.
std::filesystem::path autostartEntry() {
    const auto config = xdgBaseDirectory("XDG_CONFIG_HOME", ".config");
    return config ? *config / "autostart" / "voxmere.desktop" : std::filesystem::path();
}

}  // namespace

std::string startAtLoginCommand(const std::filesystem::path& executable) {
    // A desktop entry's Exec key: an argument with a reserved character is quoted, and inside the
    // quotes a double quote, backquote, dollar sign and backslash are escaped; a percent sign is
    // doubled everywhere, as it would otherwise start a field code.
    const std::string path = executable.string();
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    const bool quoted = path.find_first_of(reserved) != std::string::npos;
    std::string command = quoted ? "\"" : "";
    for (const char c : path) {
        if (quoted && (c == '"' || c == '`' || c == '$' || c == '\\')) command += '\\';
        command += c;
        if (c == '%') command += '%';
    }
    if (quoted) command += '"';
    return command;
}

MaybeError setStartAtLogin(bool enabled, const std::filesystem::path& executable) {
    const std::filesystem::path entry = autostartEntry();
    if (entry.empty()) return makeError("Could not find the autostart folder: HOME is not set");
    std::error_code code;
    if (!enabled) {
        std::filesystem::remove(entry, code);
        if (code) return makeError("Could not remove {}: {}", entry.string(), code.message());
        return std::nullopt;
    }
    std::filesystem::create_directories(entry.parent_path(), code);
    if (code) return makeError("Could not make {}: {}", entry.parent_path().string(), code.message());
    const std::string content =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Voxmere Voice\n"
        "Comment=Voice control of the desktop\n"
        "Exec=" + startAtLoginCommand(executable) + "\n"
        "Icon=voxmere\n"
        "Terminal=false\n"
        "X-GNOME-Autostart-enabled=true\n";
    if (MaybeFileFailure failure = replaceFile(entry, content, std::nullopt)) {
        return makeError("Could not write {}: {} {}", entry.string(), failure->operation, failure->code.message());
    }
    return std::nullopt;
}

bool startsAtLogin() {
    const std::filesystem::path entry = autostartEntry();
    std::error_code code;
    return !entry.empty() && std::filesystem::is_regular_file(entry, code);
}

}  // namespace voxmere::platform
