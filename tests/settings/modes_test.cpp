/*
 * Loads mode files from a temporary data directory with ReadModeFiles and checks the modes kept,
 * the help pages written and the messages reported. ModeFiles uses tiny templates, so a page shows
 * exactly which values reached it; ShippedData loads a copy of the real data directory and checks
 * its contents. Two kinds of trouble are kept apart throughout: a file with a bad name or bad YAML
 * is skipped with a warning from GetErrorMessages, while an unreadable file, a broken template or
 * a missing global mode makes the load return an error. Files are handled in file name order,
 * which also decides which of two clashing modes stays.
 */
#include <gtest/gtest.h>

#include <re2/re2.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "settings/help_pages.h"
#include "settings/modes.h"
#include "settings/settings.h"
#include "settings/yaml_decode.h"
#include "temp_directory.h"

namespace voxmere::settings {
namespace {

namespace fs = std::filesystem;
using testing::TempDirectoryTest;

// The path comes from the build as a macro. Tests read from it and never write to it.
const fs::path shippedData = VOXMERE_SHIPPED_DATA_DIR;

// A data directory with minimal templates that list what they are given.
class ModeFiles : public TempDirectoryTest {
protected:
    void SetUp() override {
        TempDirectoryTest::SetUp();
        write("help/home-template.html", "{{#Modes}}[{{Name}}|{{FileName}}]{{/Modes}}");
        write("help/mode-template.html", "{{Name}}:{{Description}}{{#Commands}};{{Name}}{{/Commands}}");
        // A load without a mode named global fails, so the fixture supplies one. Its file name
        // also places it in the order: a.yaml comes before it and m.yaml after.
        write("config/modes/global.yaml", "name: global\ncommands:\n  - name: quit voxmere\n");
    }

    // Names in load order, so that a comparison checks both the selection and the order.
    std::vector<std::string> loadedNames() const {
        std::vector<std::string> names;
        for (const ModePtr& mode : loaded.Modes) names.push_back(mode->Name);
        return names;
    }
};

TEST_F(ModeFiles, LoadInFileNameOrderOnlyYamlFiles) {
    // b.yaml takes over the global mode, since a second mode of that name would be skipped.
    fs::remove(root() / "config/modes/global.yaml");
    write("config/modes/b.yaml", "name: global\n");
    write("config/modes/a.yaml", "name: edit\n");
    write("config/modes/c.yml", "name: ignored\n");
    write("config/modes/d.yaml.bak", "name: ignored too\n");
    // Hidden files are an editor's, not the user's modes.
    write("config/modes/.e.yaml", "name: hidden\n");
    write("config/modes/.yaml", "name: hidden too\n");
    // Broken on purpose: if hidden files were read, this one would leave a warning.
    write("config/modes/.#f.yaml", "not: [yaml\n");
    // Names that differ only in case are one file where the file system ignores case (Windows).
    const bool caseSensitive = !fs::exists(root() / "config/modes/B.yaml");
    // Written only after the check, which asks whether B.yaml already seems to exist because of
    // b.yaml. Where case is ignored, writing it would replace the global mode and fail the load.
    if (caseSensitive) write("config/modes/B.yaml", "name: upper\n");
    ASSERT_FALSE(ReadModeFiles(loaded));
    if (caseSensitive) {
        // Names are ordered by character code, so "B" comes before "a" whatever the language
        // settings.
        EXPECT_EQ(loadedNames(), (std::vector<std::string>{"upper", "edit", "global"}));
    } else {
        EXPECT_EQ(loadedNames(), (std::vector<std::string>{"edit", "global"}));
    }
}

TEST_F(ModeFiles, EachLoadReplacesTheModes) {
    ASSERT_FALSE(ReadModeFiles(loaded));
    // Holding the first mode keeps its memory in use, so the second load cannot place the new mode
    // at the same address and the comparison of pointers below is meaningful.
    const ModePtr first = loaded.Modes.at(0);
    ASSERT_FALSE(ReadModeFiles(loaded));
    EXPECT_EQ(loaded.Modes.size(), 1u);
    EXPECT_NE(loaded.Modes.at(0), first);
    EXPECT_EQ(first->Name, "global");  // still usable by whoever held it
}

TEST_F(ModeFiles, WithoutAGlobalModeTheLoadFails) {
    fs::remove(root() / "config/modes/global.yaml");
    // The name must match exactly: "Global" does not stand in for "global".
    write("config/modes/a.yaml", "name: Global\n");
    const MaybeError error = ReadModeFiles(loaded);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), "Mode file missing for global mode");
}

// The missing directory is not an error of its own; it counts as having no mode files.
TEST_F(ModeFiles, WithoutAModesDirectoryTheLoadFailsForTheGlobalMode) {
    fs::remove_all(root() / "config");
    const MaybeError error = ReadModeFiles(loaded);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), "Mode file missing for global mode");
}

TEST_F(ModeFiles, AnInvalidFileIsSkippedWithAWarning) {
    // This file is well-formed YAML with a value of the wrong type, the next one is malformed.
    // Both get the same kind of warning and neither stops the load.
    write("config/modes/a.yaml", "name: broken\ncommands: 5\n");
    write("config/modes/b.yaml", "name: [x\n");
    write("config/modes/c.yaml", "name: fine\n");
    ASSERT_FALSE(ReadModeFiles(loaded));
    EXPECT_EQ(loadedNames(), (std::vector<std::string>{"fine", "global"}));
    const std::string warnings = GetErrorMessages();
    // Only the beginning of the second warning is compared, up to the word "line", so the test
    // does not depend on how the parser words or places a syntax error.
    EXPECT_TRUE(warnings.starts_with("Mode file " + testing::native("config/modes/a.yaml") +
                                     " is not valid YAML: yaml: line 2: cannot unmarshal !!int `5` into "
                                     "[]settings.Command.\n\nMode file " +
                                     testing::native("config/modes/b.yaml") + " is not valid YAML: yaml: line "))
        << warnings;
    EXPECT_TRUE(warnings.ends_with("."));
    // Reading the messages also clears them, so a test can fetch them only once.
    EXPECT_EQ(GetErrorMessages(), "");
}

TEST_F(ModeFiles, TheApplicationsOfAModeReachItsHelpPage) {
    write("help/mode-template.html", "{{Name}}{{#Application}}[{{.}}]{{/Application}}");
    write("config/modes/b.yaml", "name: browser\napplication:\n  - firefox\n  - \"title:*Mail*\"\n");
    // The flow list must load like the block list above. Its second entry is quoted because it
    // contains a colon and an asterisk.
    write("config/modes/c.yaml", "name: editor\napplication: [gedit, \"title:*.txt\"]\n");
    ASSERT_FALSE(ReadModeFiles(loaded));
    ASSERT_EQ(loaded.Modes.size(), 3u);
    EXPECT_EQ(loaded.Modes[0]->Application, (std::vector<std::string>{"firefox", "title:*Mail*"}));
    EXPECT_EQ(loaded.Modes[1]->Application, (std::vector<std::string>{"gedit", "title:*.txt"}));
    EXPECT_TRUE(loaded.Modes[2]->Application.empty());  // a file without the key belongs to no program
    EXPECT_EQ(read("help/browser.html"), "browser[firefox][title:*Mail*]");
    EXPECT_EQ(read("help/global.html"), "global");
}

TEST_F(ModeFiles, AnUnreadableFileFailsTheLoad) {
    // A directory whose name ends in .yaml passes the name filter and fails only when it is read.
    // That ends the load, unlike bad YAML, which only skips the file.
    fs::create_directories(root() / "config/modes/folder.yaml");
    const MaybeError error = ReadModeFiles(loaded);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(),
              "Could not read mode file " + testing::native("config/modes/folder.yaml") + ": read " +
                  testing::native("config/modes/folder.yaml") + ": is a directory.");
}

TEST_F(ModeFiles, HelpPageNamesReplaceSpaces) {
    write("config/modes/m.yaml", "name: my special mode\ndescription: <b>bold</b> & more\n");
    write("config/modes/n.yaml", "name: a.b_c-d\n");
    ASSERT_FALSE(ReadModeFiles(loaded));
    ASSERT_EQ(loaded.Modes.size(), 3u);
    EXPECT_EQ(loaded.Modes[0]->FileName, "global.html");
    EXPECT_EQ(loaded.Modes[1]->FileName, "my-special-mode.html");
    EXPECT_EQ(loaded.Modes[2]->FileName, "a.b_c-d.html");
    // The index lists the modes in load order: global.yaml, m.yaml, n.yaml. Only spaces are
    // replaced in a page name; dots, underscores and hyphens stay.
    EXPECT_EQ(read("help/index.html"), "[global|global.html][my special mode|my-special-mode.html][a.b_c-d|a.b_c-d.html]");
    // Values reach the page unescaped.
    EXPECT_EQ(read("help/my-special-mode.html"), "my special mode:<b>bold</b> & more");
    // The description is empty in global.yaml, so nothing stands between the colon and the first
    // command.
    EXPECT_EQ(read("help/global.html"), "global:;quit voxmere");
}

TEST_F(ModeFiles, ModeNamesThatWouldLeaveTheHelpDirectoryAreSkipped) {
    // The directory exists, so "sub/page" could really be written there if the name were let
    // through.
    fs::create_directories(root() / "help/sub");
    const std::vector<std::string> names{"../escape", "sub/page", "back\\slash", "..", "../../tmp/x"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Single quotes keep YAML from treating the backslash as an escape.
        write("config/modes/bad" + std::to_string(i) + ".yaml", "name: '" + names[i] + "'\n");
    }
    ASSERT_FALSE(ReadModeFiles(loaded));
    EXPECT_EQ(loadedNames(), std::vector<std::string>{"global"});
    EXPECT_FALSE(fs::exists(root() / "escape.html"));
    EXPECT_FALSE(fs::exists(root() / "help/sub/page.html"));
    // The page that the name ".." would get: two dots followed by ".html".
    EXPECT_FALSE(fs::exists(root() / "help/...html"));
    std::string expected;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Messages show the name as a quoted string with escapes, so a single backslash in the
        // name appears as two.
        std::string quoted = names[i] == "back\\slash" ? "\"back\\\\slash\"" : "\"" + names[i] + "\"";
        if (!expected.empty()) expected += "\n\n";
        expected += "Mode name " + quoted + " in mode file " + testing::native("config/modes/bad" + std::to_string(i) + ".yaml") +
                    " cannot name a help page; the mode is skipped.";
    }
    EXPECT_EQ(GetErrorMessages(), expected);
}

// Two modes clash when their names are equal or when their pages would be the same file. "mouse
// guide" and "mouse-guide" both become mouse-guide.html, and "Edit" and "edit" differ only in
// case. The earlier file wins each time.
TEST_F(ModeFiles, AModeWhoseNameOrHelpPageIsTakenIsSkippedNamingBothFiles) {
    write("config/modes/a.yaml", "name: browser\ncommands: [{name: first}]\n");
    write("config/modes/b.yaml", "name: browser\ncommands: [{name: second}]\n");
    write("config/modes/c.yaml", "name: mouse guide\ncommands: [{name: grid}]\n");
    write("config/modes/d.yaml", "name: mouse-guide\ncommands: [{name: other}]\n");
    // One page where the file system ignores case.
    write("config/modes/e.yaml", "name: Edit\n");
    write("config/modes/f.yaml", "name: edit\n");
    ASSERT_FALSE(ReadModeFiles(loaded));
    EXPECT_EQ(loadedNames(), (std::vector<std::string>{"browser", "mouse guide", "Edit", "global"}));
    // The commands and the page below must both come from a.yaml. A page written before the clash
    // is noticed would show "second".
    EXPECT_EQ(loaded.Modes.at(0)->Commands.at(0).Name, "first");
    EXPECT_EQ(read("help/browser.html"), "browser:;first");
    EXPECT_EQ(read("help/mouse-guide.html"), "mouse guide:;grid");
    // Equal names get a wording of their own, and each message names both files, so the user can
    // find the one that won as well as the one skipped.
    EXPECT_EQ(GetErrorMessages(),
              "Mode name \"browser\" in mode file " + testing::native("config/modes/b.yaml") +
                  " is already the name of the mode in mode file " + testing::native("config/modes/a.yaml") +
                  "; the mode is skipped.\n\n"
                  "Mode name \"mouse-guide\" in mode file " + testing::native("config/modes/d.yaml") +
                  " would share the help page mouse-guide.html of mode \"mouse guide\" in mode file " +
                  testing::native("config/modes/c.yaml") + "; the mode is skipped.\n\n"
                  "Mode name \"edit\" in mode file " + testing::native("config/modes/f.yaml") +
                  " would share the help page edit.html of mode \"Edit\" in mode file " +
                  testing::native("config/modes/e.yaml") + "; the mode is skipped.");
}

TEST_F(ModeFiles, ASecondGlobalModeIsSkippedAndTheFirstStays) {
    // "0" sorts before "g", so this mode is loaded first and the fixture's own global.yaml becomes
    // the duplicate.
    write("config/modes/0.yaml", "name: global\ncommands: [{name: mine}]\n");
    ASSERT_FALSE(ReadModeFiles(loaded));
    EXPECT_EQ(loadedNames(), std::vector<std::string>{"global"});
    EXPECT_EQ(loaded.Modes.at(0)->Commands.at(0).Name, "mine");
    EXPECT_NE(GetErrorMessages().find(testing::native("config/modes/global.yaml") + " is already the name"),
              std::string::npos);
}

TEST_F(ModeFiles, MissingOrBrokenTemplatesFailTheLoad) {
    fs::remove(root() / "help/mode-template.html");
    MaybeError error = ReadModeFiles(loaded);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), "open " + testing::native("help/mode-template.html") + ": no such file or directory");
    // The section is opened and never closed, so the template now exists but cannot be parsed.
    write("help/mode-template.html", "{{#Commands}}unclosed");
    error = ReadModeFiles(loaded);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->message().starts_with("template: mode-template.html: ")) << error->message();
}

TEST_F(ModeFiles, AMissingHelpDirectoryFailsTheLoad) {
    fs::remove_all(root() / "help");
    // A directory called templates beside it is no substitute: the error still names the path
    // under help.
    fs::create_directories(root() / "templates");
    const MaybeError error = ReadModeFiles(loaded);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), "open " + testing::native("help/home-template.html") + ": no such file or directory");
}

TEST_F(ModeFiles, CommandBiasesMatchTheNameLiterallyAsWholeWords) {
    // The lines of the raw string start in the first column because their indentation is part of
    // the YAML.
    write("config/modes/m.yaml", R"(name: m
commands:
  - name: dot.
  - name: scroll up
    biasFactor: 0.5
    alternates: [roll up]
  - name: zap ( word
  - name: zap | word
  - name: c++
  - name: .net
  - name: a.b*
)");
    // The parenthesis, bar, plus signs and asterisk in these names are regular expression syntax.
    // Unescaped, "zap ( word" would not even compile.
    ASSERT_FALSE(ReadModeFiles(loaded));
    const Mode& mode = *loaded.Modes.at(1);
    ASSERT_EQ(mode.Commands.size(), 7u);
    // 1.2 is the factor a command gets when its file gives no biasFactor.
    EXPECT_DOUBLE_EQ(mode.Commands[0].Bias.Factor, 1.2);
    EXPECT_DOUBLE_EQ(mode.Commands[1].Bias.Factor, 0.5);
    struct Case {
        std::size_t command;
        std::string text;
        bool matches;
    };
    // A plain \b at each end would not do for names that end in punctuation. After the dot of
    // "dot." it needs a word character, so it would accept "dot.x" and refuse "Dot." at the end of
    // the text, the reverse of what is expected here. Alternates are not part of the expression,
    // so "roll up" alone does not match command 1.
    for (const Case& c : {
             Case{0, "say dot. now", true}, Case{0, "Dot.", true}, Case{0, "say dotx now", false},
             Case{0, "adot. b", false}, Case{0, "dot.x", false},
             Case{1, "Scroll Up please", true}, Case{1, "scroll upward", false}, Case{1, "roll up", false},
             Case{2, "zap ( word", true}, Case{2, "zap word", false},
             // An alternative of its own would match either side alone.
             Case{3, "ZAP | WORD", true}, Case{3, "the word", false}, Case{3, "zap it", false},
             Case{3, "hello there", false},
             Case{4, "write c++ code", true}, Case{4, "c++", true}, Case{4, "abc++", false}, Case{4, "cc", false},
             Case{5, "use .net", true}, Case{5, "asp.net", false},
             Case{6, "a.b*", true}, Case{6, "axb", false}, Case{6, "a.bbb", false},
         }) {
        const RecognitionBias& bias = mode.Commands.at(c.command).Bias;
        SCOPED_TRACE(bias.Expression + " in " + c.text);
        // Stops before the dereference in the next check if the expression was not compiled.
        ASSERT_TRUE(bias.Reg);
        EXPECT_EQ(re2::RE2::PartialMatch(c.text, *bias.Reg), c.matches);
    }
}

// One broken expression removes the legal one before it as well. The biases built from command
// names are separate and stay, as do those of other modes.
TEST_F(ModeFiles, AnIllegalModeBiasDropsAllBiasesOfThatModeOnly) {
    write("config/modes/m.yaml", R"(name: m
biases:
  - expression: fine
    factor: 2
  - expression: (broken
    factor: 3
commands:
  - name: keep me
)");
    write("config/modes/n.yaml", "name: n\nbiases:\n  - expression: Ok\n    factor: 1.5\n");
    ASSERT_FALSE(ReadModeFiles(loaded));
    const Mode& m = *loaded.Modes.at(1);
    EXPECT_TRUE(m.Biases.empty());
    ASSERT_EQ(m.Commands.size(), 1u);
    EXPECT_TRUE(m.Commands[0].Bias.Reg);
    const Mode& n = *loaded.Modes.at(2);
    ASSERT_EQ(n.Biases.size(), 1u);
    ASSERT_TRUE(n.Biases[0].Reg);
    // Expressions from the file ignore case: "Ok" matches "OK". That is also why the message below
    // shows the expression with (?i) in front.
    EXPECT_TRUE(re2::RE2::PartialMatch("it is OK", *n.Biases[0].Reg));
    EXPECT_EQ(GetErrorMessages(),
              "Bias expression \"(broken\" from mode \"m\" is not a legal regular expression: error parsing regexp: "
              "missing ): (?i)(broken");
}

TEST_F(ModeFiles, HandlesKeepTheirModeAlive) {
    write("config/modes/m.yaml", "name: m\nbiases: [{expression: x, factor: 2}]\ncommands: [{name: go}]\n");
    ASSERT_FALSE(ReadModeFiles(loaded));
    // A command or bias lives inside its mode, so its handle has to keep the whole mode alive. A
    // plain pointer would dangle after the clear below.
    const CommandPtr command = commandOf(loaded.Modes.at(1), 0);
    const BiasPtr bias = biasOf(loaded.Modes.at(1), 0);
    // Made from a command handle rather than from the mode, so ownership has to pass through two
    // handles.
    const BiasPtr automatic = commandBiasOf(command);
    loaded.Modes.clear();
    // Another load and clear drop the new modes too, leaving the handles as the only owners of the
    // old one.
    ASSERT_FALSE(ReadModeFiles(loaded));
    loaded.Modes.clear();
    EXPECT_EQ(command->Name, "go");
    EXPECT_EQ(bias->Expression, "x");
    // The compiled expression must survive along with the text it was made from.
    EXPECT_TRUE(re2::RE2::PartialMatch("go", *automatic->Reg));
}

// Checks the name rules directly, without files. A name is judged by the page it would give, so
// "home template" is refused because it becomes home-template, while "indexes" and "console" pass
// although they begin with a reserved name. "com1.x" is refused because Windows reserves device
// names even with an extension.
TEST(HelpPageNames, OneCheckForTheLoaderAndOpeningHelp) {
    struct Case {
        std::string name;
        bool usable;
    };
    using namespace std::string_literals;
    // The s suffix on "a\0b" matters: as a plain literal the name would end at the NUL and be
    // tested as "a", which is usable.
    for (const Case& c : {
             Case{"global", true}, Case{"my special mode", true}, Case{"a.b_c-d", true}, Case{"indexes", true},
             Case{"my index", true}, Case{"console", true}, Case{"", true},
             // The pages the help is made from or starts at, in any case and with spaces.
             Case{"index", false}, Case{"Index", false}, Case{"home-template", false}, Case{"home template", false},
             Case{"MODE-TEMPLATE", false},
             // Out of help/: separators, a drive ("c:x" is relative to drive c's directory), a leading dot.
             Case{"../x", false}, Case{"a/b", false}, Case{"a\\b", false}, Case{"c:x", false}, Case{"..", false},
             Case{".hidden", false},
             // Not a file name on every system.
             Case{"a\0b"s, false}, Case{"tab\there", false}, Case{"what?", false}, Case{"a*b", false},
             Case{"a|b", false}, Case{"<b>", false}, Case{"say \"hi\"", false}, Case{"con", false},
             Case{"NUL", false}, Case{"com1.x", false}, Case{"lpt9", false}}) {
        // Prints the name with escapes, so that a NUL or tab can be seen in a failure message.
        SCOPED_TRACE(::testing::PrintToString(c.name));
        EXPECT_EQ(canNameHelpPage(c.name), c.usable);
    }
}

TEST_F(ModeFiles, ModeNamesOfTheHelpFilesThemselvesAreSkipped) {
    // Copies taken before the load, to compare with the files afterwards.
    const std::string homeTemplate = read("help/home-template.html");
    const std::string modeTemplate = read("help/mode-template.html");
    // YAML's "\0" is a NUL byte in the name.
    const std::vector<std::string> names{"home-template", "mode template", "index", "Index", "c:x", "a\\0b"};
    // The expected messages are built in file order, bad0 to bad5, separated by an empty line as
    // GetErrorMessages joins them.
    std::string expected;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string file = "config/modes/bad" + std::to_string(i) + ".yaml";
        // Double quotes here, unlike the test with path names, because YAML expands \0 only inside
        // them. The message shows the same byte as \x00.
        write(file, "name: \"" + names[i] + "\"\ndescription: overwritten\n");
        if (!expected.empty()) expected += "\n\n";
        std::string quoted = names[i] == "a\\0b" ? "\"a\\x00b\"" : "\"" + names[i] + "\"";
        expected += "Mode name " + quoted + " in mode file " + testing::native(file) +
                    " cannot name a help page; the mode is skipped.";
    }
    ASSERT_FALSE(ReadModeFiles(loaded));
    EXPECT_EQ(loadedNames(), std::vector<std::string>{"global"});
    EXPECT_EQ(GetErrorMessages(), expected);
    EXPECT_EQ(read("help/home-template.html"), homeTemplate);
    EXPECT_EQ(read("help/mode-template.html"), modeTemplate);
    // The page of the global mode list itself must still be there and not that of a mode called
    // "index".
    EXPECT_EQ(read("help/index.html"), "[global|global.html]");
    // The next load renders from the same templates.
    ASSERT_FALSE(ReadModeFiles(loaded));
    // If a mode had replaced a template, the damage would show only on this second load.
    EXPECT_EQ(read("help/global.html"), "global:;quit voxmere");
}

TEST_F(ModeFiles, ALargeModeFileWithinTheLimitsLoads) {
    std::string text = "name: large\ncommands:\n";
    // The counterpart of the alias test below. Counting each key, value, list and mapping, a
    // command has 23 nodes, so 2000 of them make about 46000, under the limit of 100000.
    for (int i = 0; i < 2000; ++i) {
        const std::string n = std::to_string(i);
        text += "  - name: command " + n + "\n    description: does " + n +
                "\n    functions:\n      - {name: press, fixedArguments: [a, b]}\n"
                "      - {name: type, fixedArguments: [c, d], utteranceArguments: 1}\n";
    }
    write("config/modes/large.yaml", text);
    ASSERT_FALSE(ReadModeFiles(loaded));
    EXPECT_EQ(loaded.Modes.at(1)->Commands.size(), 2000u);
    EXPECT_EQ(GetErrorMessages(), "");
}

// The file is only about 9 KB, but its aliases multiply: 100 arguments in each of 100 functions in
// each of 100 commands are 1000000 values once expanded. The limit has to count each use of an
// alias, not the nodes as written.
TEST_F(ModeFiles, AnAliasBombIsRefusedNamingItsFile) {
    std::string text = "arguments: &arguments [";
    for (int i = 0; i < 100; ++i) text += i == 0 ? "a" : ", a";
    text += "]\nfunctions: &functions\n";
    for (int i = 0; i < 100; ++i) text += "  - {name: press, fixedArguments: *arguments}\n";
    text += "name: bomb\ncommands:\n";
    for (int i = 0; i < 100; ++i) text += "  - {name: c" + std::to_string(i) + ", functions: *functions}\n";
    write("config/modes/bomb.yaml", text);
    ASSERT_FALSE(ReadModeFiles(loaded));
    EXPECT_EQ(loadedNames(), std::vector<std::string>{"global"});
    EXPECT_EQ(GetErrorMessages(), "Mode file " + testing::native("config/modes/bomb.yaml") +
                                      " is not valid YAML: yaml: document expands to more than 100000 nodes (each use "
                                      "of an alias counts).");
    // The refused file must leave no page behind either.
    EXPECT_FALSE(fs::exists(root() / "help/bomb.html"));
}

TEST_F(ModeFiles, FilesBeyondTheSizeLimitAreNotRead) {
    const std::size_t limit = 16 * 1024 * 1024;
    std::string text = "name: huge\n#";
    // Pads with a YAML comment to exactly 16 MiB: the text so far, the filler, and one byte for
    // the final newline. A file of exactly the limit is still accepted.
    text += std::string(limit - text.size() - 1, 'x') + "\n";
    write("config/modes/huge.yaml", text);
    ASSERT_FALSE(ReadModeFiles(loaded));
    EXPECT_EQ(loadedNames(), (std::vector<std::string>{"global", "huge"}));

    // One byte over the limit. This ends the load like an unreadable file and does not just skip
    // the mode.
    write("config/modes/huge.yaml", text + " ");
    const MaybeError error = ReadModeFiles(loaded);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), "Could not read mode file " + testing::native("config/modes/huge.yaml") + ": read " +
                                    testing::native("config/modes/huge.yaml") +
                                    ": file too large (the limit is 16 MiB).");
}

TEST_F(ModeFiles, HelpPagesLeaveNoTemporaryFilesBehind) {
    // An existing page makes the load replace a file, not only create new ones.
    write("help/global.html", "old page");
    ASSERT_FALSE(ReadModeFiles(loaded));
    EXPECT_EQ(read("help/global.html"), "global:;quit voxmere");
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(root() / "help")) files.insert(entry.path().filename().string());
    // Comparing the full set of names catches a leftover whatever it is called.
    EXPECT_EQ(files, (std::set<std::string>{"global.html", "home-template.html", "index.html", "mode-template.html"}));
}

// The shipped data directory, loaded from a copy so its help pages are written elsewhere.
class ShippedData : public TempDirectoryTest {
protected:
    void SetUp() override {
        TempDirectoryTest::SetUp();
        // Entry by entry: copying a directory onto an existing one fails with MinGW's library.
        for (const auto& entry : fs::directory_iterator(shippedData)) {
            fs::copy(entry.path(), root() / entry.path().filename(),
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        }
        // Leaves only the templates, so any page a test reads was written by its own load and not
        // copied from the source.
        for (const auto& entry : fs::directory_iterator(root() / "help")) {
            const std::string name = entry.path().filename().string();
            if (!name.ends_with("-template.html")) fs::remove(entry.path());
        }
    }
};

TEST_F(ShippedData, LoadsWithoutErrorsOrWarnings) {
    // The main settings are read first, then the numbers and the modes into the same `loaded`.
    // Warnings are fetched once at the end, so they cover all three steps.
    ASSERT_FALSE(readMain());
    // The engine that hears speech on a fresh installation, with the installed model.
    EXPECT_EQ(loaded.Recognizer, "pocketsphinx");
    // Both paths are empty in the shipped file, so no model of the user's own is named there.
    EXPECT_TRUE(loaded.PocketsphinxRecognizerConfig.Model.empty());
    EXPECT_TRUE(loaded.PocketsphinxRecognizerConfig.Dictionary.empty());
    EXPECT_EQ(loaded.MicrophoneThreshold, 1000);
    EXPECT_EQ(loaded.UtteranceGapMilliseconds, 500);
    EXPECT_TRUE(loaded.EndUtteranceOnCommand);
    EXPECT_EQ(loaded.UserInterfaceHeight, 48);
    EXPECT_EQ(loaded.LabelFontHeight, 14);
    EXPECT_FALSE(loaded.ArgumentCompletion.empty());
    EXPECT_FALSE(loaded.TitleSkip.empty());
    ASSERT_FALSE(ReadNumberSettings(loaded));
    EXPECT_EQ(loaded.NumericInterpretation.NumberWords.size(), 28u);
    ASSERT_FALSE(ReadModeFiles(loaded));
    EXPECT_EQ(GetErrorMessages(), "");
}

// Works in both directions: a function used in the data but not listed is reported with its mode,
// and a listed function that no command uses makes the final comparison fail. A new built-in
// function therefore needs an entry in this list and a command in the shipped modes.
TEST_F(ShippedData, ModesUseEveryBuiltInFunctionAndOnlyThose) {
    const std::set<std::string> builtIn{
        "allCaps", "autoCapitalization", "autoScrollStart", "autoScrollStop", "autoSpacing", "autoUtteranceSpacing",
        "bankCopy", "bankPaste", "bumpy", "camel", "closeMouseGuide", "commandsOnly", "context", "ignore", "kebab",
        "keyHold", "keyPress", "keyRelease", "keyRepeat", "lower", "mouseClick", "mouseGo", "mouseHold",
        "mouseMove", "mouseRelease", "mouseScroll", "number", "openHelp", "openMouseGuide", "openSetup", "quit",
        "reloadSettings", "sleep", "smash", "snake", "title", "toggleMode", "type", "updateMicrophone",
        "updateMouseGuide", "upper"};
    // A set silently drops duplicates, so the count catches a name entered twice in the list
    // above.
    ASSERT_EQ(builtIn.size(), 41u);
    ASSERT_FALSE(ReadModeFiles(loaded));
    std::set<std::string> used;
    bool exclusiveWithDefault = false;
    for (const ModePtr& mode : loaded.Modes) {
        for (const Command& command : mode->Commands) {
            // At least one exclusive mode must contain a command named "_default".
            if (mode->Exclusive && command.Name == "_default") exclusiveWithDefault = true;
            for (const Function& function : command.Functions) {
                EXPECT_TRUE(builtIn.contains(function.Name)) << function.Name << " in " << mode->Name;
                used.insert(function.Name);
            }
        }
    }
    EXPECT_EQ(used, builtIn);
    EXPECT_TRUE(exclusiveWithDefault);
}

TEST_F(ShippedData, PhrasesAreLowerCaseAndUniqueAcrossModes) {
    ASSERT_FALSE(ReadModeFiles(loaded));
    std::set<std::string> phrases;
    for (const ModePtr& mode : loaded.Modes) {
        for (const Command& command : mode->Commands) {
            std::vector<std::string> all{command.Name};
            all.insert(all.end(), command.Alternates.begin(), command.Alternates.end());
            for (const std::string& phrase : all) {
                // insert reports false when the phrase is already there. That covers two modes,
                // two commands of one mode, and an alternate that repeats its own command's name.
                EXPECT_TRUE(phrases.insert(phrase).second) << "duplicate phrase " << phrase;
                for (char c : phrase) EXPECT_FALSE(c >= 'A' && c <= 'Z') << phrase;
            }
        }
    }
}

TEST_F(ShippedData, HelpPagesShowTheModesTheirCommandsAndLinks) {
    ASSERT_FALSE(ReadModeFiles(loaded));
    const std::string index = read("help/index.html");
    for (const ModePtr& mode : loaded.Modes) {
        SCOPED_TRACE(mode->Name);
        // Searches for the complete link, so the file name and the visible name must belong
        // together.
        EXPECT_NE(index.find("<a href=\"" + mode->FileName + "\">" + mode->Name + "</a>"), std::string::npos);
        const std::string page = read("help/" + mode->FileName);
        ASSERT_FALSE(page.empty());
        EXPECT_NE(page.find("<h1>" + mode->Name + "</h1>"), std::string::npos);
        EXPECT_NE(page.find("href=\"index.html\""), std::string::npos);
        for (const Command& command : mode->Commands) {
            // The angle brackets require the name to be the whole text of an element. Without them
            // "up" would be found inside "scroll up".
            EXPECT_NE(page.find(">" + command.Name + "<"), std::string::npos) << command.Name;
            for (const std::string& alternate : command.Alternates) {
                EXPECT_NE(page.find(">" + alternate + "<"), std::string::npos) << alternate;
            }
            for (const Function& function : command.Functions) {
                EXPECT_NE(page.find("<code>" + function.Name + "</code>"), std::string::npos) << function.Name;
            }
        }
    }
    // Markup in descriptions reaches the page as markup.
    EXPECT_NE(read("help/global.html").find("<i>mode on mouse</i>"), std::string::npos);
    EXPECT_TRUE(fs::exists(root() / "help/mouse-guide.html"));
}

TEST_F(ShippedData, ImagesArePngFilesAndTheIconAnIcon) {
    for (const char* name : {"microphone-on", "microphone-off", "microphone-pause", "close", "help"}) {
        const std::string data = read(std::string("images/") + name + ".png");
        ASSERT_GT(data.size(), 8u) << name;
        // The eight-byte PNG signature. The length is given so that exactly these bytes are
        // compared.
        EXPECT_EQ(data.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << name;
    }
    const std::string icon = read("images/icon.ico");
    ASSERT_GT(icon.size(), 6u);
    // Reserved word 0 and type 1, an icon, in little-endian order. Without the explicit length the
    // string would end at its first NUL and be empty.
    EXPECT_EQ(icon.substr(0, 4), std::string("\0\0\1\0", 4));
    // Every image is a 32-bit BITMAPINFOHEADER bitmap with its AND mask: GTK's icon loader
    // refuses PNG-compressed entries.
    const auto little = [&](std::size_t at, int bytes) {
        std::uint32_t value = 0;
        // Builds a little-endian number from its highest byte down: the bytes 01 00 give 0 and
        // then 0 << 8 | 1 = 1. The cast keeps bytes of 0x80 and above from being sign-extended,
        // and at() throws on a truncated file.
        for (int i = bytes - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(icon.at(at + i));
        return value;
    };
    const std::uint32_t count = little(4, 2);
    ASSERT_GE(count, 1u);
    for (std::uint32_t i = 0; i < count; ++i) {
        // The directory entries follow the 6-byte header, 16 bytes each.
        const std::size_t entry = 6 + 16 * i;
        // The width is stored in one byte, in which 0 stands for 256.
        const std::uint32_t side = little(entry, 1) == 0 ? 256 : little(entry, 1);
        const std::uint32_t length = little(entry + 8, 4);
        const std::uint32_t offset = little(entry + 12, 4);
        // Checked before the bitmap header is read through this offset.
        ASSERT_LE(offset + length, icon.size()) << "image " << i;
        EXPECT_EQ(little(offset, 4), 40u) << "image " << i << " is not a BITMAPINFOHEADER bitmap";
        EXPECT_EQ(little(offset + 4, 4), side) << "image " << i;
        EXPECT_EQ(little(offset + 8, 4), 2 * side) << "image " << i;  // colour and mask
        EXPECT_EQ(little(offset + 14, 2), 32u) << "image " << i;
        EXPECT_EQ(little(offset + 16, 4), 0u) << "image " << i;  // uncompressed
        // Header, four bytes per pixel, then a mask of one bit per pixel with rows padded to 32
        // bits. For a side of 48 a mask row takes (48 + 31) / 32 = 2 words or 8 bytes, so the
        // length is 40 + 9216 + 384 = 9640.
        EXPECT_EQ(length, 40 + side * side * 4 + (side + 31) / 32 * 4 * side) << "image " << i;
    }
}

}  // namespace
}  // namespace voxmere::settings
