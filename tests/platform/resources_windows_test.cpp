/*
 * Opens the built program file as data and checks the resources Windows reads from it: the
 * manifest, the icon and the version. The fixture loads the file before each test and frees it
 * afterwards, and its helper hands out a resource's bytes as a string for the tests to search.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/utf16.h"

namespace voxmere::platform {
namespace {

// The resources compiled into the program file, read the way Windows reads them.
class ProgramResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Loaded this way the file is only mapped for its resources and none of its code runs.
        program_ = LoadLibraryExW(toUtf16(VOXMERE_PROGRAM).c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(program_, nullptr) << VOXMERE_PROGRAM;
    }
    void TearDown() override {
        // GoogleTest calls TearDown even when SetUp failed, so the handle may still be null here.
        if (program_ != nullptr) FreeLibrary(program_);
    }

    // Copies the resource's bytes, so the result stays valid after the library is freed. A missing
    // resource gives an empty string. FindResourceW takes the name before the type, the other way
    // round from this helper.
    std::string resource(LPCWSTR type, LPCWSTR name) {
        HRSRC found = FindResourceW(program_, name, type);
        if (found == nullptr) return {};
        HGLOBAL loaded = LoadResource(program_, found);
        const auto* data = static_cast<const char*>(LockResource(loaded));
        return std::string(data, SizeofResource(program_, found));
    }

    HMODULE program_ = nullptr;
};

TEST_F(ProgramResourcesTest, TheManifestDeclaresWhatTheWindowsNeed) {
    const std::string manifest = resource(MAKEINTRESOURCEW(24) /* RT_MANIFEST */, MAKEINTRESOURCEW(1));
    ASSERT_FALSE(manifest.empty());
    const char* declarations[] = {
        // Per-monitor DPI awareness version 2, system awareness where that is unknown.
        "<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2</dpiAwareness>",
        "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true</dpiAware>",
        "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
        "level=\"asInvoker\"",
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // Windows 8
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // Windows 8.1
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // Windows 10
    };
    for (const char* declaration : declarations) {
        // The match is on exact text, so a change to spacing or attribute order in the manifest
        // fails here too.
        EXPECT_NE(manifest.find(declaration), std::string::npos) << declaration;
    }
}

TEST_F(ProgramResourcesTest, TheProgramHasAnIconAndItsVersion) {
    EXPECT_FALSE(resource(MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */, MAKEINTRESOURCEW(1)).empty());
    // The group resource only lists the icon's images; loading one at 16 by 16 shows that an image
    // can really be made from it.
    EXPECT_NE(LoadImageW(program_, MAKEINTRESOURCEW(1), IMAGE_ICON, 16, 16, 0), nullptr);

    const std::string version = resource(MAKEINTRESOURCEW(16) /* RT_VERSION */, MAKEINTRESOURCEW(1));
    ASSERT_FALSE(version.empty());
    // The version block is binary with UTF-16 strings inside. Passing the length, bytes divided by
    // the size of a wchar_t, keeps the zero characters, so the search does not stop at the first
    // one.
    const std::wstring text(reinterpret_cast<const wchar_t*>(version.data()), version.size() / sizeof(wchar_t));
    EXPECT_NE(text.find(L"Voxmere Voice"), std::wstring::npos);
    EXPECT_NE(text.find(L"1.09"), std::wstring::npos);
}

}  // namespace
}  // namespace voxmere::platform
