/*
 * Checks on Windows that backslashes, forward slashes and a mix of them lead to one file, and that
 * a UTF-8 name reaches the disk as the matching UTF-16 name. Files are created through toPath and
 * then looked up by another route, the second time with the Win32 wide API.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "settings/files.h"
#include "platform/utf16.h"
#include "support/temporary_directory.h"

namespace voxmere::settings {
namespace {

TEST(PathsWindowsTest, EitherSeparatorNamesTheSameFile) {
    support::TemporaryDirectory directory;
    const std::string root = fromPath(directory.path());
    std::filesystem::create_directories(toPath(root + "/config/modes"));
    std::ofstream(toPath(root + "/config/modes/m\xC3\xBCsic.yaml")) << "x";

    for (const char* name : {"/config/modes/m\xC3\xBCsic.yaml", "\\config\\modes\\m\xC3\xBCsic.yaml",
                             "/config\\modes/m\xC3\xBCsic.yaml"}) {
        const std::filesystem::path path = toPath(root + name);
        EXPECT_TRUE(std::filesystem::exists(path)) << name;
        EXPECT_EQ(fromPath(path.filename()), "m\xC3\xBCsic.yaml") << name;
        EXPECT_EQ(fromPath(path.parent_path().filename()), "modes") << name;
        // Compares the identity of the files on disk, not the spelling of the paths.
        EXPECT_TRUE(std::filesystem::equivalent(path, toPath(root + "/config/modes/m\xC3\xBCsic.yaml")));
    }
}

// The name on disk is the real one, as other programs see it through the wide API, not the
// UTF-8 bytes taken as the ANSI code page.
TEST(PathsWindowsTest, Utf8NamesAreTheWideNamesOnDisk) {
    support::TemporaryDirectory directory;
    const std::string name = fromPath(directory.path()) + "\\d\xC3\xA4t\xC3\xA4 \xE6\x97\xA5.txt";
    std::ofstream(toPath(name)) << "x";

    EXPECT_NE(GetFileAttributesW(platform::toUtf16(name).c_str()), INVALID_FILE_ATTRIBUTES);
    // Spells the file name in UTF-16 by hand, independent of the project's conversions: bytes C3
    // A4 are U+00E4 and E6 97 A5 are U+65E5.
    const std::wstring wide = directory.path().wstring() + L"\\d\u00E4t\u00E4 \u65E5.txt";
    EXPECT_NE(GetFileAttributesW(wide.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace voxmere::settings
