/*
 * Checks that toPath and fromPath carry UTF-8 text into filesystem paths and back without loss.
 * One list of names feeds both a conversion test that touches no disk and a test that creates real
 * files in a temporary directory, lists them and opens them again. The last test checks that a
 * path given with forward slashes splits into its parts.
 */
#include "settings/files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/temporary_directory.h"

namespace voxmere::settings {
namespace {

// Names as they come from settings files and the command line: UTF-8 bytes.
const std::vector<std::string> fileNames = {
    "plain.yaml",
    "with spaces.yaml",
    "d\xC3\xA4t\xC3\xA4 \xC3\x9F\xC3\xA9.yaml",          // Latin-1 range: dätä ßé
    "\xD0\xBC\xD0\xBE\xD0\xB4.yaml",                     // Cyrillic
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.yaml",         // CJK
    "mic \xF0\x9F\x8E\xA4.yaml",                         // outside the Basic Multilingual Plane
};

// A file that does not open gives an empty string, so a name that leads nowhere shows up as a
// content mismatch.
std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PathsTest, Utf8TextSurvivesTheRoundTrip) {
    for (const std::string& name : fileNames) {
        EXPECT_EQ(fromPath(toPath(name)), name);
        EXPECT_EQ(fromPath(toPath("config/" + name)), "config/" + name);
    }
}

TEST(PathsTest, FilesNamedInUtf8AreWrittenReadAndListedUnderTheirNames) {
    support::TemporaryDirectory directory;
    const std::string root = fromPath(directory.path());
    for (const std::string& name : fileNames) {
        std::ofstream out(toPath(root + "/" + name), std::ios::binary);
        out << "content of " << name;
        ASSERT_TRUE(out.good()) << name;
    }

    // The streams above closed at the end of their loop passes, so the contents are written out
    // before the listing starts.
    std::vector<std::string> listed;
    for (const auto& entry : std::filesystem::directory_iterator(directory.path())) {
        listed.push_back(fromPath(entry.path().filename()));
        // Each file holds its own name, so two files listed under swapped names would fail here.
        EXPECT_EQ(readAll(entry.path()), "content of " + listed.back());
    }
    // The order of a directory iterator is unspecified, so both lists are sorted before they are
    // compared.
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> expected = fileNames;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);

    for (const std::string& name : fileNames) {
        EXPECT_EQ(readAll(toPath(root + "/" + name)), "content of " + name) << name;
    }
}

TEST(PathsTest, ForwardSlashesSeparateOnEveryPlatform) {
    const std::filesystem::path path = toPath("config/modes/d\xC3\xA4t\xC3\xA4.yaml");
    EXPECT_EQ(fromPath(path.filename()), "d\xC3\xA4t\xC3\xA4.yaml");
    EXPECT_EQ(fromPath(path.parent_path().filename()), "modes");
    EXPECT_EQ(fromPath(path.extension()), ".yaml");
}

}  // namespace
}  // namespace voxmere::settings
