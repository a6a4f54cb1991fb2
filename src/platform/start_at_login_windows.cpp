/*
 * Keeps the login entry as one named string value under the current user's Run key. Enabling
 * builds the quoted command in UTF-8, converts it to UTF-16 and stores it; disabling deletes the
 * value, and the query only asks whether it is there. The registry calls return their status
 * directly, so error texts come from that and not from GetLastError.
 */
#include "platform/start_at_login.h"

#include <windows.h>

#include <string>
#include <system_error>

#include "platform/utf16.h"

namespace voxmere::platform {
namespace {

constexpr const wchar_t* runKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* valueName = L"Voxmere Voice";

// Closes the key on every way out of setStartAtLogin; null means that none was opened.
class RegistryKey {
public:
    RegistryKey() = default;
    ~RegistryKey() {
        if (key_ != nullptr) RegCloseKey(key_);
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    HKEY* out() { return &key_; }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

std::string systemMessage(LSTATUS status) {
    return std::system_category().message(static_cast<int>(status));
}

}  // namespace

std::string startAtLoginCommand(const std::filesystem::path& executable) {
    // A Run value is a command line: the program's path in quotes, as it may hold spaces.
    std::string command(1, '"');
    command.append(toUtf8(executable.wstring())).push_back('"');
    return command;
}

MaybeError setStartAtLogin(bool enabled, const std::filesystem::path& executable) {
    RegistryKey key;
    // Opens the key, or creates it when missing, with just the access that setting and deleting
    // values need.
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, runKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.out(), nullptr);
    if (status != ERROR_SUCCESS) return makeError("Could not open the Run key: {}", systemMessage(status));
    if (!enabled) {
        status = RegDeleteValueW(key.get(), valueName);
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
            return makeError("Could not remove the Run value: {}", systemMessage(status));
        }
        return std::nullopt;
    }
    const std::wstring command = toUtf16(startAtLoginCommand(executable));
    // The size is in bytes and includes the terminator: 20 characters give (20 + 1) * 2 = 42.
    status = RegSetValueExW(key.get(), valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                            static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    if (status != ERROR_SUCCESS) return makeError("Could not write the Run value: {}", systemMessage(status));
    return std::nullopt;
}

bool startsAtLogin() {
    return RegGetValueW(HKEY_CURRENT_USER, runKey, valueName, RRF_RT_REG_SZ, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
}

}  // namespace voxmere::platform
