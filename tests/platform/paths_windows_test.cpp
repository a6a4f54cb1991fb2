/*
 * Checks against real files that UTF-8 names turn into the right Windows paths and back. Files are
 * created through the conversion and then looked up again, by other spellings of the path or
 * directly through the wide Windows API.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/paths.h"
#include "platform/utf16.h"
#include "support/temporary_directory.h"

namespace voxmere::platform {
namespace {

TEST(PathsWindowsTest, EitherSeparatorNamesTheSameFile) {
    support::TemporaryDirectory directory;
    const std::string root = utf8FromPath(directory.path());
    std::filesystem::create_directories(pathFromUtf8(root + "/config/modes"));
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before the loop looks for it.
    std::ofstream(pathFromUtf8(root + "/config/modes/m\xC3\xBCsic.yaml")) << "x";

    for (const char* name : {"/config/modes/m\xC3\xBCsic.yaml", "\\config\\modes\\m\xC3\xBCsic.yaml",
                             "/config\\modes/m\xC3\xBCsic.yaml"}) {
        const std::filesystem::path path = pathFromUtf8(root + name);
        EXPECT_TRUE(std::filesystem::exists(path)) << name;
        EXPECT_EQ(utf8FromPath(path.filename()), "m\xC3\xBCsic.yaml") << name;
        EXPECT_EQ(utf8FromPath(path.parent_path().filename()), "modes") << name;
        // This asks the file system whether both paths lead to one file, so differing separators
        // do not matter.
        EXPECT_TRUE(std::filesystem::equivalent(path, pathFromUtf8(root + "/config/modes/m\xC3\xBCsic.yaml")));
    }
}

// The name on disk is the real one, as other programs see it through the wide API, not the
// UTF-8 bytes taken as the ANSI code page.
TEST(PathsWindowsTest, Utf8NamesAreTheWideNamesOnDisk) {
    support::TemporaryDirectory directory;
    const std::string name = utf8FromPath(directory.path()) + "\\d\xC3\xA4t\xC3\xA4 \xE6\x97\xA5.txt";
    std::ofstream(pathFromUtf8(name)) << "x";

    EXPECT_NE(GetFileAttributesW(toUtf16(name).c_str()), INVALID_FILE_ATTRIBUTES);
    // This name is spelled in UTF-16 by hand, without toUtf16. An error shared by both conversions
    // could pass the check above but not this one.
    const std::wstring wide = directory.path().wstring() + L"\\d\u00E4t\u00E4 \u65E5.txt";
    EXPECT_NE(GetFileAttributesW(wide.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace voxmere::platform
