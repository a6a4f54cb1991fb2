// Live reload over real files: the settings watch reports saved mode files, and the interpreter
// reloads them as the spoken reload does.

#include <cctype>
#include <filesystem>
#include <functional>
#include <mutex>
#include <ostream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "filewatch/settings_watch.h"
#include "interpreter/fake_device.h"
#include "interpreter/interpreter.h"
#include "settings/temp_directory.h"
#include "support/eventually.h"
#include "support/interpreter_bus.h"

namespace voxmere::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class SettingsReload : public settings::testing::TempDirectoryTest, public support::InterpreterBus {
protected:
    SettingsReload() : InterpreterBus(1000) {}

    void SetUp() override {
        TempDirectoryTest::SetUp();
        fs::create_directories(root() / "help");
        write("help/home-template.html", "{{#Modes}}{{Name}}{{/Modes}}");
        write("help/mode-template.html", "{{Name}}");
        write("config/numbers.yaml", "");
        write("config/modes/global.yaml", "name: global\ncommands:\n  - name: quit voxmere\n");
        write("config/modes/edit.yaml", editMode("save"));
        ASSERT_FALSE(settings::ReadNumberSettings(loaded));
        ASSERT_FALSE(settings::ReadModeFiles(loaded));
        interpreter = std::make_unique<interpreter::Interpreter>(device, loaded,
                                                                 interpreter::loaderSettingsReader(loaded), bus);
        interpreter->processSettings(false);
        auto started = filewatch::watchSettingsFiles(
            [this](const std::vector<std::string>& files) {
                std::lock_guard lock(mutex);
                settled.push_back(files);
            },
            // Long enough that a test's burst of writes is always one burst.
            500ms);
        ASSERT_TRUE(started) << started.error().message();
        watch = std::move(*started);
    }

    void TearDown() override {
        watch.reset();
        interpreter.reset();
        TempDirectoryTest::TearDown();
    }

    static std::string editMode(const std::string& command) {
        return "name: edit\ninitiallyActive: true\ncommands:\n  - name: " + command + "\n";
    }

    // Waits for the next settled burst and hands it to the interpreter, as the program does.
    std::vector<std::string> nextReload() {
        std::vector<std::string> files;
        const bool arrived = support::eventually([&] {
            std::lock_guard lock(mutex);
            if (handled >= settled.size()) return false;
            files = settled[handled++];
            return true;
        });
        if (!arrived) return {};
        interpreter->handleRequest(messaging::InterpreterRequest{
            .Type = messaging::InterpreterRequestType_SettingsFilesChanged, .ChangedFiles = files});
        return files;
    }

    // Hands settled bursts to the interpreter until the command is in force: a replacement may
    // settle as more than one burst on a loaded machine.
    bool reloadedWith(const std::string& command) {
        while (!interpreter->isActivePhrase(command)) {
            if (nextReload().empty()) return false;
        }
        return true;
    }

    std::vector<messaging::UiRequest> uiRequests() {
        std::vector<messaging::UiRequest> out;
        while (auto request = ui.tryReceive()) out.push_back(std::move(*request));
        return out;
    }

    std::string lastOf(messaging::UiRequestType type) {
        std::string text;
        for (const auto& request : uiRequests()) {
            if (request.Type == type) text = request.Text;
        }
        return text;
    }

    FakeDevice device;
    std::unique_ptr<interpreter::Interpreter> interpreter;
    std::unique_ptr<filewatch::SettingsWatch> watch;
    std::mutex mutex;
    std::vector<std::vector<std::string>> settled;
    std::size_t handled = 0;
};

const std::vector<std::string> editFile{"config/modes/edit.yaml"};

TEST_F(SettingsReload, AWrittenModeFileIsInForceAfterItSettles) {
    write("config/modes/edit.yaml", editMode("save all"));
    ASSERT_EQ(nextReload(), editFile);
    EXPECT_TRUE(interpreter->isActivePhrase("save all"));
    EXPECT_FALSE(interpreter->isActivePhrase("save"));
    EXPECT_EQ(lastOf(messaging::UiRequestType_UtteranceComplete), "\nModes reloaded: config/modes/edit.yaml changed");
}

TEST_F(SettingsReload, AFileSavedByRenameIsReloaded) {
    write("config/modes/.edit.yaml.new", editMode("save as"));
    fs::rename(root() / "config/modes/.edit.yaml.new", root() / "config/modes/edit.yaml");
    ASSERT_EQ(nextReload(), editFile);  // the temporary name is not a mode file
    EXPECT_TRUE(interpreter->isActivePhrase("save as"));
}

TEST_F(SettingsReload, ABrokenFileKeepsTheModesInForceAndShowsTheWarning) {
    write("config/modes/edit.yaml", "name: [edit\n");
    ASSERT_EQ(nextReload(), editFile);
    const auto requests = uiRequests();
    std::string box, history;
    for (const auto& request : requests) {
        if (request.Type == messaging::UiRequestType_ErrorMessageBox) box = request.Text;
        if (request.Type == messaging::UiRequestType_UtteranceComplete) history = request.Text;
    }
    EXPECT_NE(box.find("Mode file " + settings::testing::native("config/modes/edit.yaml") + " is not valid YAML"),
              std::string::npos)
        << box;
    EXPECT_EQ(history, "\nModes not reloaded: config/modes/edit.yaml changed, see the message");
    EXPECT_TRUE(interpreter->isActivePhrase("save"));
}

TEST_F(SettingsReload, ABurstOfWritesReloadsOnce) {
    for (int i = 0; i < 20; ++i) write("config/modes/edit.yaml", editMode("save " + std::to_string(i)));
    write("config/numbers.yaml", "");
    ASSERT_EQ(nextReload(), (std::vector<std::string>{"config/modes/edit.yaml", "config/numbers.yaml"}));
    EXPECT_TRUE(interpreter->isActivePhrase("save 19"));
    // A later change is a reload of its own, and nothing came between.
    write("config/modes/other.yaml", "name: other\n");
    ASSERT_EQ(nextReload(), (std::vector<std::string>{"config/modes/other.yaml"}));
    std::lock_guard lock(mutex);
    EXPECT_EQ(settled.size(), 2u);
}

}  // namespace
}  // namespace voxmere::testing

namespace voxmere::testing {
namespace {

// Ways the folder of mode files comes to be another folder under the same name. Each makes the
// new one hold the global mode and an edit mode with the given command.
struct Replacement {
    std::string name;
    void (*replace)(const fs::path& root, const std::string& editMode);
};

void PrintTo(const Replacement& replacement, std::ostream* out) { *out << replacement.name; }

// On Windows a deleted folder's name stays taken until every handle to it is closed, and the
// watch closes its own once the system has told it: there a step is retried for a moment.
void retried(const std::function<void()>& step) {
    std::string failure;
    const bool done = support::eventually(
        [&] {
            try {
                step();
                return true;
            } catch (const fs::filesystem_error& error) {
                failure = error.what();
                return false;
            }
        },
        std::chrono::seconds(5));
    if (!done) throw std::runtime_error(failure);
}

void writeModes(const fs::path& directory, const std::string& editMode) {
    retried([&] {
        fs::create_directories(directory);
        support::writeText(directory / "global.yaml", "name: global\n");
        support::writeText(directory / "edit.yaml", editMode);
        if (support::readText(directory / "edit.yaml") != editMode) {
            throw fs::filesystem_error("not written", directory, std::make_error_code(std::errc::io_error));
        }
    });
}

const Replacement replacements[] = {
    {"deleted and made again",
     [](const fs::path& root, const std::string& editMode) {
         fs::remove_all(root / "config/modes");
         writeModes(root / "config/modes", editMode);
     }},
    {"moved away and made again",
     [](const fs::path& root, const std::string& editMode) {
         fs::rename(root / "config/modes", root / "config/modes.old");
         writeModes(root / "config/modes", editMode);
     }},
    {"moved away and another moved in",
     [](const fs::path& root, const std::string& editMode) {
         writeModes(root / "config/modes.new", editMode);
         fs::rename(root / "config/modes", root / "config/modes.old");
         fs::rename(root / "config/modes.new", root / "config/modes");
     }},
    {"the whole config folder moved away and made again",
     [](const fs::path& root, const std::string& editMode) {
         fs::rename(root / "config", root / "config.old");
         support::writeText(root / "config/numbers.yaml", "");
         writeModes(root / "config/modes", editMode);
     }},
};

class ReplacedModesFolder : public SettingsReload, public ::testing::WithParamInterface<Replacement> {};

TEST_P(ReplacedModesFolder, IsReadAndItsLaterSavesAreNoticed) {
    GetParam().replace(root(), editMode("replaced"));
    ASSERT_TRUE(reloadedWith("replaced"));
    // The watch follows the new folder.
    write("config/modes/edit.yaml", editMode("saved later"));
    EXPECT_TRUE(reloadedWith("saved later"));
}

INSTANTIATE_TEST_SUITE_P(Ways, ReplacedModesFolder, ::testing::ValuesIn(replacements),
                         [](const ::testing::TestParamInfo<Replacement>& info) {
                             std::string name;
                             for (const char c : info.param.name) {
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

TEST_F(SettingsReload, AModesFolderSwappedForALinkIsFollowed) {
    writeModes(root() / "elsewhere/modes", editMode("linked"));
    fs::remove_all(root() / "config/modes");
    std::error_code code;
    fs::create_directory_symlink("../elsewhere/modes", root() / "config/modes", code);
    if (code) GTEST_SKIP() << "no links here: " << code.message();
    ASSERT_TRUE(reloadedWith("linked"));
    write("elsewhere/modes/edit.yaml", editMode("saved through the link"));
    EXPECT_TRUE(reloadedWith("saved through the link"));
    // Another link in its place is followed too.
    writeModes(root() / "third/modes", editMode("relinked"));
    fs::remove(root() / "config/modes");
    fs::create_directory_symlink("../third/modes", root() / "config/modes");
    EXPECT_TRUE(reloadedWith("relinked"));
    write("third/modes/edit.yaml", editMode("saved through the new link"));
    EXPECT_TRUE(reloadedWith("saved through the new link"));
}

TEST_F(SettingsReload, AReplacedFolderIsReportedAsAWhole) {
    fs::rename(root() / "config/modes", root() / "config/modes.old");
    fs::create_directories(root() / "config/modes.new");
    support::writeText(root() / "config/modes.new/global.yaml", "name: global\n");
    fs::rename(root() / "config/modes.new", root() / "config/modes");
    // Only the folder's name changed in config/: no file of the new folder was written while it
    // was watched.
    EXPECT_EQ(nextReload(), std::vector<std::string>{"config/modes/"});
    EXPECT_FALSE(interpreter->isActivePhrase("save"));
    EXPECT_EQ(lastOf(messaging::UiRequestType_UtteranceComplete), "\nModes reloaded: config/modes/ changed");
}

}  // namespace
}  // namespace voxmere::testing
