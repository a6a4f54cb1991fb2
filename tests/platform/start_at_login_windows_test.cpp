/*
 * Switches starting at login on and off and reads the result back from the current user's real Run
 * key in the registry, not from a copy made for the test.
 */
#include "platform/start_at_login.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace voxmere::platform {
namespace {

std::wstring runValue() {
    wchar_t value[1024] = {};
    // RegGetValueW takes the size in bytes, not in characters.
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", L"Voxmere Voice",
                     RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) {
        return L"";
    }
    return value;
}

TEST(StartAtLogin, TheRunValueIsWrittenQuotedAndRemoved) {
    // The registry outlives a test run, so this first removal sets a known state, and it must
    // succeed even when there is no value.
    ASSERT_EQ(setStartAtLogin(false, L"C:\\Program Files\\Voxmere Voice\\bin\\voxmere.exe"), std::nullopt);
    EXPECT_FALSE(startsAtLogin());
    ASSERT_EQ(setStartAtLogin(true, L"C:\\Program Files\\Voxmere Voice\\bin\\voxmere.exe"), std::nullopt);
    EXPECT_TRUE(startsAtLogin());
    EXPECT_EQ(runValue(), L"\"C:\\Program Files\\Voxmere Voice\\bin\\voxmere.exe\"");
    ASSERT_EQ(setStartAtLogin(false, L"C:\\Program Files\\Voxmere Voice\\bin\\voxmere.exe"), std::nullopt);
    EXPECT_FALSE(startsAtLogin());
    EXPECT_EQ(runValue(), L"");
}

}  // namespace
}  // namespace voxmere::platform
