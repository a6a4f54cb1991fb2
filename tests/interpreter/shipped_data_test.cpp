// The default data directory as it ships (data/ of the source tree): its settings, numbers, modes
// and help pages, loaded by the real loader and driven through the real interpreter over a fake
// desktop. The README's and the help pages' example phrases are taken from the files themselves.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <re2/re2.h>

#include "fake_device.h"
#include "interpreter/interpreter.h"
#include "messaging/bus.h"
#include "support/interpreter_bus.h"
#include "messaging/channel.h"
#include "recognizer/command_end.h"
#include "settings/settings.h"
#include "settings/yaml_decode.h"
#include "support/temporary_directory.h"

namespace voxmere::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using Strings = std::vector<std::string>;

// Made absolute while the working directory is still the build directory: the tests change it,
// and on Windows a path without a drive letter would then name the temporary directory's drive.
const fs::path sourceDirectory = fs::absolute(VOXMERE_SOURCE_DIR);

// What one utterance did.
struct Said {
    Strings events;
    std::string history;
    std::vector<messaging::UiRequest> ui;
    std::vector<messaging::MicrophoneRequest> microphone;
    std::vector<messaging::MasterRequest> master;

    bool hasUi(messaging::UiRequestType type) const {
        return std::any_of(ui.begin(), ui.end(), [type](const auto& request) { return request.Type == type; });
    }
    // Anything reached the desktop, the windows, the microphone or the supervisor.
    bool didSomething() const {
        return !events.empty() || !microphone.empty() || !master.empty() ||
               std::any_of(ui.begin(), ui.end(), [](const auto& request) {
                   return request.Type != messaging::UiRequestType_UtteranceComplete;
               });
    }
};

// The pattern's one group at each of its matches, in order. (RE2: GCC 12 misreports std::regex
// when optimising.)
Strings allMatches(const std::string& text, const re2::RE2& pattern) {
    Strings matches;
    re2::StringPiece rest(text);
    std::string match;
    while (re2::RE2::FindAndConsume(&rest, pattern, &match)) matches.push_back(match);
    return matches;
}

// Every example phrase between <i> and </i>, with its white space made single spaces.
Strings italicPhrases(const std::string& text) {
    static const re2::RE2 italic("<i>([^<]*)</i>");
    static const re2::RE2 space("\\s+");
    Strings phrases;
    for (std::string phrase : allMatches(text, italic)) {
        re2::RE2::GlobalReplace(&phrase, space, " ");
        phrase.erase(0, phrase.find_first_not_of(' '));
        phrase.erase(phrase.find_last_not_of(' ') + 1);
        phrases.push_back(phrase);
    }
    return phrases;
}

// What the events put on the screen: typed text, with tapped spaces and new lines.
std::string text(const Strings& events) {
    std::string out;
    for (const std::string& event : events) {
        if (event.rfind("type ", 0) == 0) out += event.substr(5);
        if (event == "tap space") out += ' ';
        if (event == "tap enter") out += '\n';
    }
    return out;
}

// The phrases the README hands to voxmere-mimic.
Strings mimicPhrases(const std::string& text) {
    static const re2::RE2 mimic("voxmere-mimic \"([^\"]+)\"");
    return allMatches(text, mimic);
}

class ShippedModes : public ::testing::Test, public support::InterpreterBus {
protected:
    ShippedModes() : InterpreterBus(100000) {}

    void SetUp() override {
        previous_ = fs::current_path();
        // A copy: loading writes the help pages into the data directory.
        fs::copy(sourceDirectory / "data" / "config", directory_.path() / "config", fs::copy_options::recursive);
        fs::create_directories(directory_.path() / "help");
        for (const char* name : {"home-template.html", "mode-template.html"}) {
            fs::copy_file(sourceDirectory / "data" / "help" / name, directory_.path() / "help" / name);
        }
        fs::current_path(directory_.path());
        settings::GetErrorMessages();
        Result<settings::SettingsData> shipped =
            settings::decodeYaml<settings::SettingsData>(support::readText("config/settings.yaml"));
        ASSERT_TRUE(shipped) << shipped.error().message();
        shippedSettings = std::move(*shipped);
        ASSERT_FALSE(settings::ReadNumberSettings(shippedSettings));
        ASSERT_FALSE(settings::ReadModeFiles(shippedSettings));
        ASSERT_EQ(settings::GetErrorMessages(), "");
        restart();
    }

    void TearDown() override {
        interpreter.reset();
        fs::current_path(previous_);
    }

    // A fresh interpreter over the shipped settings, as the program starts.
    void restart() {
        interpreter = std::make_unique<interpreter::Interpreter>(
            device, shippedSettings, interpreter::loaderSettingsReader(shippedSettings),
            bus);
        // The commands' waits are recorded on the fake desktop instead of waited.
        interpreter->setCommandWait([this](messaging::Clock::duration length) {
            device.pause(std::chrono::duration_cast<std::chrono::milliseconds>(length).count());
            return true;
        });
        interpreter->initialize();
        collect();
        initialModes = activeModes();
    }

    Said collect() {
        Said said;
        said.events = device.take();
        while (auto request = ui.tryReceive()) {
            if (request->Type == messaging::UiRequestType_UtteranceComplete) said.history = request->Text;
            said.ui.push_back(std::move(*request));
        }
        while (auto request = microphone.tryReceive()) said.microphone.push_back(*request);
        while (auto request = master.tryReceive()) said.master.push_back(*request);
        while (auto request = recognizer.tryReceive()) {
            if (request->ActiveVocabulary) vocabulary = request->ActiveVocabulary;
        }
        return said;
    }

    Said say(const std::string& text) {
        interpreter->handleText(text);
        return collect();
    }

    Strings activeModes() const { return interpreter->activeModeNames(); }

    // Switches a mode on as its help page assumes: exclusive ones are entered.
    void enter(const std::string& mode) {
        if (std::ranges::count(activeModes(), mode) > 0) return;
        ASSERT_FALSE(interpreter->toggleMode(mode, true)) << mode;
        collect();
    }

    std::string helpPage(const std::string& name) const { return support::readText(fs::path("help") / name); }

    support::TemporaryDirectory directory_;
    fs::path previous_;
    FakeDevice device;
    std::unique_ptr<interpreter::Interpreter> interpreter;
    Strings initialModes;
    // What the interpreter last told the recognizer can be said.
    std::shared_ptr<const messaging::SpeechVocabulary> vocabulary;
    // The settings the interpreter runs on and its reloads change.
    settings::SettingsData shippedSettings;
};

TEST_F(ShippedModes, EveryExclusiveModeCanBeLeftByVoice) {
    int exclusiveModes = 0;
    for (const settings::ModePtr& mode : shippedSettings.Modes) {
        if (!mode->Exclusive) continue;
        ++exclusiveModes;
        // Its own commands that switch it off: nothing else is active while it is on.
        Strings exits;
        for (const settings::Command& command : mode->Commands) {
            for (const settings::Function& call : command.Functions) {
                if (call.Name != "toggleMode" || call.FixedArguments.size() < 2 || call.FixedArguments[0] != "off") {
                    continue;
                }
                std::string name = call.FixedArguments[1];
                for (std::size_t i = 2; i < call.FixedArguments.size(); ++i) name += " " + call.FixedArguments[i];
                if (interpreter->findMode(name) != mode->Name) continue;
                exits.push_back(command.Name);
                exits.insert(exits.end(), command.Alternates.begin(), command.Alternates.end());
            }
        }
        EXPECT_FALSE(exits.empty()) << mode->Name << " has no phrase that leaves it";
        for (const std::string& phrase : exits) {
            restart();
            enter(mode->Name);
            ASSERT_EQ(activeModes(), Strings{mode->Name});
            const Said said = say(phrase);
            EXPECT_THAT(said.history, Not(HasSubstr("BAD INPUT"))) << phrase;
            EXPECT_EQ(activeModes(), initialModes) << mode->Name << " is not left by " << phrase;
        }
    }
    EXPECT_GE(exclusiveModes, 2);
}

TEST_F(ShippedModes, CommandsEndTheirUtteranceAfterTheQuietTheirArgumentsLeaveRoomFor) {
    ASSERT_TRUE(vocabulary);
    constexpr auto durations = recognizer::fittedQuietToEnd;
    struct Case {
        std::string heard;
        std::optional<int> quiet;
    };
    for (const Case& c : std::vector<Case>{{"double click", durations.complete},
                                           {"stop scrolling", durations.complete},
                                           {"go to sleep", durations.complete},
                                           {"mouse grid", durations.complete},
                                           {"utterance spacing off", durations.complete},
                                           {"mouse up", durations.mayContinue},
                                           {"mouse up five", durations.mayContinue},
                                           {"go down three", durations.mayContinue},
                                           {"release key f four", durations.mayContinue},
                                           {"spot seven", durations.mayContinue},
                                           {"utterance spacing", std::nullopt},
                                           {"mouse", std::nullopt},
                                           {"hello world", std::nullopt}}) {
        EXPECT_EQ(recognizer::quietToEnd(c.heard, *vocabulary), c.quiet) << c.heard;
    }
    // Whatever ends after the shorter quiet is acted on in full: no active command that would end
    // its utterance so reads words after its phrase.
    int ending = 0;
    const Strings active = activeModes();
    for (const settings::ModePtr& mode : shippedSettings.Modes) {
        if (std::ranges::find(active, mode->Name) == active.end()) continue;
        for (const settings::Command& command : mode->Commands) {
            Strings phrases = command.Alternates;
            phrases.push_back(command.Name);
            for (const std::string& phrase : phrases) {
                ASSERT_TRUE(interpreter->isActivePhrase(phrase)) << phrase;
                if (recognizer::quietToEnd(phrase, *vocabulary) != durations.complete) continue;
                ++ending;
                for (const settings::Function& function : command.Functions) {
                    EXPECT_LE(function.UtteranceArguments, 0) << phrase << " " << function.Name;
                }
            }
        }
    }
    EXPECT_GT(ending, 10);
}

TEST_F(ShippedModes, SpellingTypesACapitalAfterCapital) {
    say("mode on spelling");
    ASSERT_EQ(activeModes(), Strings{"spelling"});
    EXPECT_EQ(say("alpha capital bravo charlie").events, (Strings{"tap a", "tap shift+b", "tap c"}));
    // Said as an utterance of its own, capital still holds for the next letter.
    EXPECT_EQ(say("capital").events, Strings{});
    EXPECT_EQ(say("delta echo").events, (Strings{"tap shift+d", "tap e"}));
    EXPECT_EQ(say("caps foxtrot lowercase golf").events, (Strings{"tap shift+f", "tap g"}));
}

TEST_F(ShippedModes, AsleepOnlyWakeUpActs) {
    Said said = say("go to sleep");
    EXPECT_TRUE(said.hasUi(messaging::UiRequestType_MicrophonePause));
    ASSERT_EQ(said.microphone.size(), 1u);
    EXPECT_EQ(said.microphone[0].Type, messaging::MicrophoneRequestType_MicrophoneOn) << "it must still hear wake up";
    EXPECT_EQ(activeModes(), Strings{"sleeping"});

    for (const char* words : {"hello world", "press enter", "open setup", "scroll down three", "quit voxmere",
                              "mode on spelling", "go to sleep", "new line"}) {
        said = say(words);
        EXPECT_THAT(said.history, Not(HasSubstr("BAD INPUT"))) << words;
        EXPECT_FALSE(said.didSomething()) << words << " acted while asleep: " << said.history;
        EXPECT_EQ(activeModes(), Strings{"sleeping"}) << words;
    }

    said = say("wake up");
    EXPECT_TRUE(said.hasUi(messaging::UiRequestType_MicrophoneOn));
    EXPECT_EQ(activeModes(), initialModes);
    EXPECT_EQ(text(say("hello").events), "hello ");
}

TEST_F(ShippedModes, OpenSetupAndShowSetupOpenTheSetupWindow) {
    for (const char* phrase : {"open setup", "show setup"}) {
        EXPECT_TRUE(say(phrase).hasUi(messaging::UiRequestType_OpenSetup)) << phrase;
    }
}

TEST_F(ShippedModes, KeyNamesOfSeveralWordsAreOneKey) {
    struct Case {
        const char* words;
        Strings events;
    };
    const std::vector<Case> cases{
        {"press alt f four", {"down alt", "tap f4", "up alt"}},
        {"press control page down", {"down control", "tap pagedown", "up control"}},
        {"press control shift t", {"down control", "down shift", "tap t", "up control", "up shift"}},
        {"press f twenty four", {"tap f24"}},
        {"press alt F4", {"down alt", "tap f4", "up alt"}},
        {"press control two", {"down control", "tap 2", "up control"}},
        {"hold key f four", {"down f4"}},
        {"release key f four", {"up f4"}},
        {"hold key left shift", {"down lshift"}},
        {"release key left shift", {"up lshift"}},
        {"press caps lock", {"tap capslock"}},
    };
    for (const Case& c : cases) {
        const Said said = say(c.words);
        EXPECT_THAT(said.history, Not(HasSubstr("BAD INPUT"))) << c.words;
        EXPECT_EQ(said.events, c.events) << c.words;
    }
    say("hold key f four");
    EXPECT_THAT(interpreter->statesList(), Contains("HOLD-f4"));
}

TEST_F(ShippedModes, DictationIsSpacedAndOnlyTheCompletionWordEndsArguments) {
    std::string typed = text(say("hello world").events);
    typed += text(say("the lord of the rings").events);
    EXPECT_EQ(typed, "hello world the lord of the rings ");

    // Ordinary English after an open-ended command is typed, all of it.
    EXPECT_EQ(text(say("say the fox jumps over the lazy dog").events), "the fox jumps over the lazy dog ");

    const std::string& completion = shippedSettings.ArgumentCompletion;
    const Said said = say("say hello world " + completion + " new line");
    EXPECT_EQ(said.events, (Strings{"type h", "type e", "type l", "type l", "type o", "tap space", "type w", "type o",
                                    "type r", "type l", "type d", "tap enter"}));
}

// Commands that take the words after them and the word that ends them: the rest is interpreted
// afresh and the completion word is never typed.
TEST_F(ShippedModes, TheCompletionWordEndsTrailingWordsAndIsNeverTyped) {
    struct Case {
        std::string words;
        Strings events;
    };
    const std::string& completion = shippedSettings.ArgumentCompletion;
    const std::vector<Case> cases{
        {"mode on browser " + completion + " mode off browser", {}},
        {"mode on browser " + completion + " new line", {"tap enter"}},
        {"show help mouse " + completion + " new line", {"open help/mouse.html", "tap enter"}},
    };
    for (const Case& c : cases) {
        const Said said = say(c.words);
        EXPECT_EQ(said.events, c.events) << c.words;
        EXPECT_THAT(said.history, Not(HasSubstr("BAD INPUT"))) << c.words;
    }
    EXPECT_THAT(activeModes(), Contains("browser"));
}

TEST_F(ShippedModes, TheHelpNamesTheCompletionWordTheSettingsUse) {
    const std::string completion = "<code>" + shippedSettings.ArgumentCompletion + "</code>";
    EXPECT_THAT(helpPage("index.html"), HasSubstr(completion));
    EXPECT_THAT(helpPage("dictation.html"), HasSubstr(completion));
    EXPECT_THAT(support::readText(sourceDirectory / "README.md"),
                HasSubstr("\"" + shippedSettings.ArgumentCompletion + "\" ends those words"));
}

TEST_F(ShippedModes, KeepScrollingExampleMeansWhatItSays) {
    const std::string example = "keep scrolling up two halt three";
    EXPECT_THAT(italicPhrases(helpPage("mouse.html")), Contains(example));
    const Said said = say(example);
    EXPECT_EQ(said.history, "Interpreter: [keep scrolling up](2,3) ");
    EXPECT_THAT(interpreter->statesList(), Contains("auto-scrolling"));
    // Each tick scrolls two notches up.
    interpreter->handleTick();
    EXPECT_EQ(collect().events, Strings{"wheel up 2"});
}

// Recognizers write numbers in digits with a decimal point: it is read as the point, not
// dropped with the full stops.
TEST_F(ShippedModes, DigitsWithADecimalPointKeepTheirValue) {
    struct Case {
        std::string heard;
        std::string history;
        Strings keys;
    };
    const std::vector<Case> cases{
        {"number 3.14", "Interpreter: [number](3.14) ", {"tap 3", "tap .", "tap 1", "tap 4"}},
        {"Number 0.5.", "Interpreter: [number](0.5) ", {"tap 0", "tap .", "tap 5"}},
        {"go down 2.5", "Interpreter: [go down](2.5) ", {"tap down", "tap down"}},
    };
    for (const Case& c : cases) {
        const Said said = say(c.heard);
        EXPECT_EQ(said.history.substr(0, c.history.size()), c.history) << c.heard;
        Strings keys;
        for (const std::string& event : said.events) {
            if (event.rfind("tap ", 0) == 0) keys.push_back(event);
        }
        EXPECT_EQ(keys, c.keys) << c.heard;
    }
}

TEST_F(ShippedModes, EveryExamplePhraseWorksAsWritten) {
    struct Example {
        std::string phrase;
        std::string mode;  // the mode switched on first; empty: as the program starts
        std::string source;
    };
    std::vector<Example> examples;
    for (const settings::ModePtr& mode : shippedSettings.Modes) {
        for (const std::string& phrase : italicPhrases(helpPage(mode->FileName))) {
            examples.push_back({phrase, mode->Name, "help/" + mode->FileName});
        }
    }
    // The index repeats each mode's description, whose examples belong to that mode's page.
    static const re2::RE2 modeSections(R"(<section class="mode">[\s\S]*?</section>)");
    std::string index = helpPage("index.html");
    re2::RE2::GlobalReplace(&index, modeSections, "");
    for (const std::string& phrase : italicPhrases(index)) {
        examples.push_back({phrase, "", "help/index.html"});
    }
    const std::string readme = support::readText(sourceDirectory / "README.md");
    for (const std::string& phrase : italicPhrases(readme)) examples.push_back({phrase, "", "README.md"});
    for (const std::string& phrase : mimicPhrases(readme)) examples.push_back({phrase, "", "README.md"});
    ASSERT_GE(examples.size(), 40u);

    // Only commands, each with the words it took: no example word is left over as dictation.
    static const re2::RE2 onlyCommands(R"(Interpreter: (\[[^\]]+\](\([^)]*\) )?)+ *)");
    for (const Example& example : examples) {
        SCOPED_TRACE(example.source + ": " + example.phrase);
        restart();
        if (!example.mode.empty()) enter(example.mode);
        const Said said = say(example.phrase);
        EXPECT_THAT(said.history, Not(HasSubstr("BAD INPUT")));
        EXPECT_TRUE(re2::RE2::FullMatch(said.history, onlyCommands)) << said.history;
        EXPECT_TRUE(said.didSomething()) << said.history;
    }
}

}  // namespace
}  // namespace voxmere::testing
