// What sits at the name of a configuration file or a help page on Linux: FIFOs, devices and
// symbolic links, planted by mistake or by someone else. Also reading numbers under a desktop
// locale with a decimal comma.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <set>
#include <string>
#include <vector>

#include "settings/dynamic.h"
#include "settings/files.h"
#include "settings/settings.h"
#include "settings/yaml_decode.h"
#include "dynamic_answer.h"
#include "temp_directory.h"

namespace voxmere::settings {
namespace {

namespace fs = std::filesystem;
using testing::TempDirectoryTest;

// Gives each test a small, valid tree of settings, numbers, one mode and two help templates below
// root(). A test then swaps one name for something else and runs the real reading or saving code
// over it.
class ConfigurationFiles : public TempDirectoryTest {
protected:
    void SetUp() override {
        TempDirectoryTest::SetUp();
        write("config/settings.yaml", "recognizer: vosk\nmicrophoneThreshold: 1000\n");
        write("config/numbers.yaml", "numberWords: [{word: one, value: 1}]\n");
        write("config/modes/global.yaml", "name: global\n");
        // The templates are tiny so that the generated pages can be compared whole: with the mode
        // "global" alone the index page comes out as "[global]".
        write("help/home-template.html", "{{#Modes}}[{{Name}}]{{/Modes}}");
        write("help/mode-template.html", "{{Name}}");
    }

    // Replaces the file by a FIFO that nobody writes to.
    void makeFifo(const std::string& name) {
        // mkfifo fails when the name already exists, so the regular file has to go first.
        fs::remove(root() / name);
        // A failed ASSERT here returns from this helper only. The failure is recorded, but the
        // calling test goes on.
        ASSERT_EQ(::mkfifo((root() / name).c_str(), 0600), 0);
    }

    // The target is stored as given, so a relative one is resolved from the directory holding the
    // link, not from root(). Removing a name that does not exist is no error, so this also plants
    // links at new names.
    void makeLink(const std::string& name, const fs::path& target) {
        fs::remove(root() / name);
        fs::create_symlink(target, root() / name);
    }

    // Lists one level, subdirectories included. Comparing the whole set makes a leftover temporary
    // file show up as an extra name.
    std::set<std::string> filesIn(const std::string& directory) const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(root() / directory)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
};

// Each reader of a configuration file, with the text its error begins with.
struct Reader {
    std::string file;
    // A plain function pointer, so a table entry can be a function or a lambda that captures
    // nothing.
    MaybeError (*read)(SettingsData&);
    // When this is not empty, the expected message also ends with a full stop.
    std::string errorPrefix;
};

// The main settings reader takes no SettingsData, hence the lambda that drops the argument. The
// last two rows share ReadModeFiles, which reads the mode files and the mode template in one call.
const std::vector<Reader> readers{
    {"config/settings.yaml", [](SettingsData&) { return readMainSettings().maybeError(); }, ""},
    {"config/numbers.yaml", &ReadNumberSettings, ""},
    {"config/modes/global.yaml", &ReadModeFiles, "Could not read mode file config/modes/global.yaml: "},
    {"help/mode-template.html", &ReadModeFiles, ""},
};

// Opening a FIFO for reading normally blocks until a writer comes, so a reader that did so would
// hang this test instead of failing it.
TEST_F(ConfigurationFiles, AFifoIsRefusedWithoutWaitingForAWriter) {
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.file);
        // Kept so that the file can be put back. The template row calls ReadModeFiles, which must
        // find a good global.yaml again to get as far as the template.
        const std::string saved = read(reader.file);
        makeFifo(reader.file);
        const MaybeError error = reader.read(loaded);
        ASSERT_TRUE(error);
        // For the settings row this is "read config/settings.yaml: not a regular file". The mode
        // row has its prefix in front and a full stop behind.
        EXPECT_EQ(error->message(), reader.errorPrefix + "read " + reader.file + ": not a regular file" +
                                        (reader.errorPrefix.empty() ? "" : "."));
        // The FIFO must go before the text is written back, because opening it for writing would
        // wait for a reader.
        fs::remove(root() / reader.file);
        write(reader.file, saved);
    }
}

// /dev/zero has no end, so reading it up to the end of the file would not finish.
TEST_F(ConfigurationFiles, ALinkToADeviceIsRefused) {
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.file);
        const std::string saved = read(reader.file);
        makeLink(reader.file, "/dev/zero");
        const MaybeError error = reader.read(loaded);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message(), reader.errorPrefix + "read " + reader.file + ": not a regular file" +
                                        (reader.errorPrefix.empty() ? "" : "."));
        // Removes the link and not the device. Without this the saved text would be written
        // through the link.
        fs::remove(root() / reader.file);
        write(reader.file, saved);
    }
}

// What counts is the type of the file the link leads to, not that the name is a link. The word
// "two" can only come from the target, since the set-up wrote "one".
TEST_F(ConfigurationFiles, ALinkToARegularFileIsRead) {
    write("elsewhere/numbers.yaml", "numberWords: [{word: two, value: 2}]\n");
    makeLink("config/numbers.yaml", root() / "elsewhere/numbers.yaml");
    ASSERT_FALSE(ReadNumberSettings(loaded));
    ASSERT_EQ(loaded.NumericInterpretation.NumberWords.size(), 1u);
    EXPECT_EQ(loaded.NumericInterpretation.NumberWords[0].Word, "two");
}

TEST_F(ConfigurationFiles, AnEditorsLockFileBesideTheModesIsIgnored) {
    // Emacs marks a file being edited with a dangling link named after it.
    makeLink("config/modes/.#global.yaml", "user@host.1234:1700000000");
    // The link's name also ends in .yaml, so choosing files by extension alone would pick it up
    // and fail on the missing target.
    ASSERT_FALSE(ReadModeFiles(loaded));
    ASSERT_EQ(loaded.Modes.size(), 1u);
    EXPECT_EQ(loaded.Modes[0]->Name, "global");
    EXPECT_EQ(GetErrorMessages(), "");
}

TEST_F(ConfigurationFiles, SavingNeverWritesThroughAPlantedTemporaryLink) {
    write("outside/victim.txt", "keep me");
    fs::permissions(root() / "outside/victim.txt", fs::perms::owner_read | fs::perms::owner_write);
    // The link sits at the settings file's name plus ".tmp". Opening that name for writing would
    // follow the link and truncate the victim.
    makeLink("config/settings.yaml.tmp", root() / "outside/victim.txt");
    // Starts with a threshold of 1000, the same as in the file, and a gap of 500.
    dynamic.emplace(1000, 500);
    ASSERT_EQ(testing::answer(dynamic->setThreshold("900")), std::make_pair(true, std::string("Threshold updated.")));
    EXPECT_EQ(read("config/settings.yaml"), "recognizer: vosk\nmicrophoneThreshold: 900\n");
    EXPECT_EQ(read("outside/victim.txt"), "keep me");
    // Changing permissions by path follows links too, so the victim's mode is checked as well as
    // its text.
    EXPECT_EQ(fs::status(root() / "outside/victim.txt").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(fs::is_symlink(root() / "config/settings.yaml.tmp"));
    // The planted link is the one extra name expected here; the save must leave no temporary file
    // of its own.
    EXPECT_EQ(filesIn("config"), (std::set<std::string>{"modes", "numbers.yaml", "settings.yaml", "settings.yaml.tmp"}));
}

TEST_F(ConfigurationFiles, SavingALinkedSettingsFileWritesItsTargetAndKeepsTheLink) {
    write("shared/settings.yaml", "microphoneThreshold: 1000\nutteranceGapMilliseconds: 500\n");
    const fs::perms bits = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(root() / "shared/settings.yaml", bits);
    // Relative on purpose: it resolves from config/, and the save has to find the same target.
    makeLink("config/settings.yaml", "../shared/settings.yaml");
    dynamic.emplace(1000, 500);
    ASSERT_EQ(testing::answer(dynamic->setGap("700")), std::make_pair(true, std::string("Gap updated.")));
    EXPECT_TRUE(fs::is_symlink(root() / "config/settings.yaml"));
    // Compares the link's stored text, so a link rewritten with an absolute path would fail.
    EXPECT_EQ(fs::read_symlink(root() / "config/settings.yaml"), "../shared/settings.yaml");
    EXPECT_EQ(read("shared/settings.yaml"), "microphoneThreshold: 1000\nutteranceGapMilliseconds: 700\n");
    EXPECT_EQ(fs::status(root() / "shared/settings.yaml").permissions(), bits);
    // Both directories are listed, since a temporary file could be left beside the target or
    // beside the link.
    EXPECT_EQ(filesIn("shared"), std::set<std::string>{"settings.yaml"});
    EXPECT_EQ(filesIn("config"), (std::set<std::string>{"modes", "numbers.yaml", "settings.yaml"}));
}

TEST_F(ConfigurationFiles, AFailedWriteLeavesTheFileWhole) {
    // A file size limit below the new content makes writing the replacement fail half-way.
    const std::string text = read("config/settings.yaml");
    struct rlimit previous {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the code can handle.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = previous;
    // The new text is 42 bytes, 17 for the recognizer line and 25 for the threshold line, so it
    // cannot fit in 10. Only the soft limit is lowered, which allows raising it again without
    // privileges.
    small.rlim_cur = 10;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    dynamic.emplace(1000, 500);
    // The answer is kept and checked only after the limit and the handler are restored. An ASSERT
    // in between could leave the test early with the limit still on the whole process.
    const auto answer = dynamic->setThreshold("900");
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(testing::answer(answer), std::make_pair(false, std::string("ERROR: Threshold update failed.")));
    EXPECT_EQ(read("config/settings.yaml"), text);
    // The value in memory must stay in step with the unchanged file.
    EXPECT_EQ(dynamic->threshold(), 1000);
    EXPECT_EQ(filesIn("config"), (std::set<std::string>{"modes", "numbers.yaml", "settings.yaml"}));
}

TEST_F(ConfigurationFiles, SavingKeepsThePermissionsOfAPlainSettingsFile) {
    const fs::perms bits = fs::perms::owner_read | fs::perms::owner_write;
    fs::permissions(root() / "config/settings.yaml", bits);
    dynamic.emplace(1000, 500);
    ASSERT_TRUE(dynamic->setThreshold("800"));
    // A replacement file gets its mode from the umask unless the old bits are carried over, which
    // could open a private file to others.
    EXPECT_EQ(fs::status(root() / "config/settings.yaml").permissions(), bits);
    EXPECT_EQ(read("config/settings.yaml"), "recognizer: vosk\nmicrophoneThreshold: 800\n");
}

TEST_F(ConfigurationFiles, HelpPagesReplaceLinksInsteadOfWritingThroughThem) {
    write("outside/victim.html", "keep me");
    write("config/modes/victim.yaml", "name: victim\n");
    makeLink("help/victim.html", root() / "outside/victim.html");
    // Both page names lead to the same victim, so writing through either link changes its text.
    makeLink("help/index.html", root() / "outside/victim.html");
    // Reading the modes also writes the help pages, one for each mode and an index.
    ASSERT_FALSE(ReadModeFiles(loaded));
    EXPECT_EQ(read("outside/victim.html"), "keep me");
    EXPECT_FALSE(fs::is_symlink(root() / "help/victim.html"));
    EXPECT_FALSE(fs::is_symlink(root() / "help/index.html"));
    EXPECT_EQ(read("help/victim.html"), "victim");
    EXPECT_EQ(read("help/index.html"), "[global][victim]");
}

// A locale whose C functions and C++ streams both read "0,5" as a half, as the desktop's
// locale on many systems does once the windowing toolkit has set it. Built from a small
// definition when the system has no such locale installed.
class CommaDecimalLocale : public TempDirectoryTest {
protected:
    void SetUp() override {
        TempDirectoryTest::SetUp();
        // Adding a facet makes a locale without a name, and installing that need not change the C
        // locale, so LC_NUMERIC is set separately below. The locale owns the facet and deletes it.
        previousCpp_ = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
            if (std::setlocale(LC_NUMERIC, name)) return;
        }
        // Only LC_NUMERIC is defined. The -c option makes localedef write its output in spite of
        // warnings.
        write("locale/comma.def", "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n");
        const std::string command = "localedef -c -f UTF-8 -i '" + (root() / "locale/comma.def").string() + "' '" +
                                    (root() / "locale/comma").string() + "' >/dev/null 2>&1";
        (void)std::system(command.c_str());
        ::setenv("LOCPATH", (root() / "locale").c_str(), 1);
        // This call decides whether the locale was made, so the command's exit status can be
        // ignored. A skip here leaves out the test body, but TearDown still runs.
        if (!std::setlocale(LC_NUMERIC, "comma")) GTEST_SKIP() << "no locale with a decimal comma can be made";
    }

    void TearDown() override {
        std::setlocale(LC_NUMERIC, "C");
        ::unsetenv("LOCPATH");
        std::locale::global(previousCpp_);
        TempDirectoryTest::TearDown();
    }

private:
    struct CommaPoint : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    std::locale previousCpp_;
};

TEST_F(CommaDecimalLocale, DecimalNumbersAreReadWithAPoint) {
    // Makes sure the comma is really in force, as the checks below would prove nothing under the C
    // locale.
    ASSERT_EQ(std::localeconv()->decimal_point, std::string(","));
    // Under this locale strtod stops at the point, so 0.5 would become 0 and 1.1 would become 1.
    const Result<Mode> mode =
        decodeYaml<Mode>("commands: [{name: c, biasFactor: 0.5}]\nbiases: [{expression: x, factor: 1.1}]\n");
    ASSERT_TRUE(mode) << mode.error().message();
    EXPECT_DOUBLE_EQ(mode->Commands.at(0).BiasFactor, 0.5);
    EXPECT_DOUBLE_EQ(mode->Biases.at(0).Factor, 1.1);
    // Covers an exponent, 2.5e1 being 25, and a number with no digit before the point.
    const Result<NumericData> numbers =
        decodeYaml<NumericData>("magnitudes: [{word: w, factor: 2.5e1}]\nnumberWords: [{word: half, value: .5}]\n");
    ASSERT_TRUE(numbers) << numbers.error().message();
    EXPECT_DOUBLE_EQ(numbers->Magnitudes.at(0).Factor, 25);
    EXPECT_DOUBLE_EQ(numbers->NumberWords.at(0).Value, 0.5);
    const Result<SettingsData> settings = decodeYaml<SettingsData>("deepgramRecognizerConfig: {minConfidence: 0.75}\n");
    ASSERT_TRUE(settings) << settings.error().message();
    EXPECT_DOUBLE_EQ(settings->DeepgramRecognizerConfig.MinConfidence, 0.75);
}

}  // namespace
}  // namespace voxmere::settings
