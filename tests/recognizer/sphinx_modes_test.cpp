// The PocketSphinx engine fed the vocabularies that the real interpreter publishes over the
// shipped modes, as the program feeds them: modes switched on and off, exclusive modes, commands
// only and dictation too, application modes and a reload, each followed by speech. A search that
// was freed while the decoder still held it shows here (under AddressSanitizer as a use after
// free, without it as a crash or a decode from another grammar).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <ostream>
#include <sstream>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "interpreter/fake_device.h"
#include "interpreter/interpreter.h"
#include "messaging/bus.h"
#include "recognizer/engines/pocketsphinx/pocketsphinx_files.h"
#include "recognizer/engines/pocketsphinx/sphinx_engine.h"
#include "test_speech.h"
#include "settings/settings.h"
#include "settings/yaml_decode.h"
#include "support/temporary_directory.h"

// The library's own leaks, as in the engine's other tests; stacks unwound through the library
// (twelve frames reach its functions) let the suppressions name them.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0:malloc_context_size=12"; }
extern "C" const char* __lsan_default_suppressions() {
    return "leak:jsgf_parse_string\nleak:allphone_search_hyp\nleak:fsg_search_step\n";
}

namespace voxmere::recognizer {
namespace {

namespace fs = std::filesystem;

const fs::path sourceDirectory = fs::absolute(VOXMERE_SOURCE_DIR);

// What happens between utterances, or in the middle of one.
struct Step {
    enum class Kind { Say, Focus, Reload, Speak, SpeakFirstHalf, SpeakSecondHalf } kind;
    std::string text;
};
Step say(std::string phrase) { return {Step::Kind::Say, std::move(phrase)}; }
Step focus(std::string program) { return {Step::Kind::Focus, std::move(program)}; }
const Step reload{Step::Kind::Reload, ""};
const Step speak{Step::Kind::Speak, ""};
// "scroll down" fed in two halves, with the steps between them arriving mid-utterance.
const Step firstHalf{Step::Kind::SpeakFirstHalf, ""};
const Step secondHalf{Step::Kind::SpeakSecondHalf, ""};

struct Case {
    const char* name;
    std::vector<Step> steps;
};
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class ShippedModesAndEngine : public ::testing::Test {
protected:
    void SetUp() override {
        auto files = defaultPocketsphinxFiles();
        ASSERT_TRUE(files);
        if (!fs::exists(files->acousticModel)) GTEST_SKIP() << "no installed model";
        auto loaded = SphinxEngine::load({.decoder = *files});
        ASSERT_TRUE(loaded) << loaded.error().message();
        engine.emplace(std::move(loaded).value());
        // Every decode counts: this is about which grammar decodes, not how sure it is.
        engine->minimumFit = -1000;
        engine->minimumMargin = -1000;

        previous_ = fs::current_path();
        fs::copy(sourceDirectory / "data" / "config", directory_.path() / "config", fs::copy_options::recursive);
        fs::create_directories(directory_.path() / "help");
        for (const char* name : {"home-template.html", "mode-template.html"}) {
            fs::copy_file(sourceDirectory / "data" / "help" / name, directory_.path() / "help" / name);
        }
        fs::current_path(directory_.path());
        settings::GetErrorMessages();
        auto shipped = settings::decodeYaml<settings::SettingsData>(support::readText("config/settings.yaml"));
        ASSERT_TRUE(shipped) << shipped.error().message();
        shippedSettings = std::move(*shipped);
        ASSERT_FALSE(settings::ReadNumberSettings(shippedSettings));
        ASSERT_FALSE(settings::ReadModeFiles(shippedSettings));
        ASSERT_EQ(settings::GetErrorMessages(), "");
        interpreter = std::make_unique<interpreter::Interpreter>(device, shippedSettings,
                                                                 interpreter::loaderSettingsReader(shippedSettings), bus);
        interpreter->setCommandWait([](messaging::Clock::duration) { return true; });
        interpreter->initialize();
        passVocabularies();
    }

    void TearDown() override {
        interpreter.reset();
        if (!previous_.empty()) fs::current_path(previous_);
    }

    // Every vocabulary published since the last call goes to the engine in order, as the
    // recognizer task hands them over.
    void passVocabularies() {
        while (auto request = bus.RecognizerChannel.tryReceive()) {
            if (!request->ActiveVocabulary) continue;
            vocabulary = request->ActiveVocabulary;
            auto missing = engine->setVocabulary(*vocabulary);
            ASSERT_TRUE(missing) << missing.error().message();
        }
        while (bus.UiChannel.tryReceive()) {}
        device.take();
    }

    // Every word can be said now: a word of an active phrase or of what the phrases take, or a
    // word the active default command takes. A decode from a grammar built for another vocabulary
    // holds words this one lacks (the decoder's lesser alternatives may join phrases oddly, so
    // the words are judged, not the phrases).
    bool fromActiveGrammar(const std::string& words) const {
        std::set<std::string> known(vocabulary->defaultWords.begin(), vocabulary->defaultWords.end());
        const auto addWords = [&](const std::string& phrase) {
            std::istringstream each(phrase);
            for (std::string word; each >> word;) known.insert(word);
        };
        for (const messaging::SpokenCommand& command : vocabulary->commands) addWords(command.phrase);
        for (const auto* list : {&vocabulary->keyNames, &vocabulary->modeNames, &vocabulary->numberRoles.signs,
                                 &vocabulary->numberRoles.digits, &vocabulary->numberRoles.tens,
                                 &vocabulary->numberRoles.others, &vocabulary->numberRoles.multipliers,
                                 &vocabulary->numberRoles.delimiters}) {
            for (const std::string& phrase : *list) addWords(phrase);
        }
        for (const char* direction : {"up", "down", "left", "right"}) known.insert(direction);
        known.insert(vocabulary->completionWord);
        std::istringstream each(words);
        for (std::string word; each >> word;) {
            if (!known.contains(word)) return false;
        }
        return true;
    }

    // The utterance has ended: whatever was heard came from the grammar of what can be said now,
    // not from one built for an earlier vocabulary.
    void expectHeard(const Result<SphinxRecognition>& heard) {
        ASSERT_TRUE(heard) << heard.error().message();
        if (vocabulary->commands.empty()) return;
        ASSERT_FALSE(heard->responses.empty());
        ++decoded;
        for (const response& alternative : heard->responses) {
            EXPECT_TRUE(fromActiveGrammar(alternative.text)) << alternative.text;
        }
    }

    int decoded = 0;
    support::TemporaryDirectory directory_;
    fs::path previous_;
    messaging::Bus bus{10000};
    testing::FakeDevice device;
    std::unique_ptr<interpreter::Interpreter> interpreter;
    std::optional<SphinxEngine> engine;
    std::shared_ptr<const messaging::SpeechVocabulary> vocabulary;
    // The settings the interpreter runs on and its reloads change.
    settings::SettingsData shippedSettings;
};

class SphinxModes : public ShippedModesAndEngine, public ::testing::WithParamInterface<Case> {};

TEST_P(SphinxModes, SpeechAfterEachChangeIsDecodedWithTheNewGrammar) {
    const std::vector<std::int16_t> audio = speech("scroll-down");
    ASSERT_FALSE(audio.empty());
    const std::span whole(audio);
    const std::size_t half = audio.size() / 2;
    ASSERT_TRUE(vocabulary);
    for (const Step& step : GetParam().steps) {
        SCOPED_TRACE(step.text);
        switch (step.kind) {
            case Step::Kind::Say: interpreter->handleText(step.text); break;
            case Step::Kind::Focus: interpreter->focusChanged({.Program = step.text, .WindowClass = step.text}); break;
            case Step::Kind::Reload: interpreter->settingsFilesChanged({"config/modes/mouse.yaml"}); break;
            case Step::Kind::Speak: expectHeard(engine->recognize(audio)); break;
            case Step::Kind::SpeakFirstHalf: ASSERT_FALSE(engine->feed(whole.first(half))); break;
            case Step::Kind::SpeakSecondHalf:
                ASSERT_FALSE(engine->feed(whole.subspan(half)));
                expectHeard(engine->finish());
                break;
        }
        passVocabularies();
    }
    EXPECT_GT(decoded, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, SphinxModes,
    ::testing::Values(
        Case{"ModeOnOff", {speak, say("mode on spelling"), say("mode off spelling"), speak, speak}},
        Case{"ModeOnOffWithoutSpeech",
             {say("new line"), say("mode on spelling"), say("mode off spelling"), speak, say("mode on spelling"),
              speak, say("mode off spelling"), speak}},
        Case{"OnHaltOffInOnePhrase", {speak, say("mode on browser halt mode off browser"), speak}},
        Case{"ManyModesAndBack",
             {speak, say("mode on browser"), say("mode off mouse"), say("mode on spelling"), say("mode off spelling"),
              say("mode on mouse"), say("mode off browser"), speak, say("mode off mouse"), speak}},
        Case{"SleepingAndWaking", {speak, say("go to sleep"), speak, say("wake up"), speak}},
        Case{"CommandsOnlyAndDictationToo",
             {speak, say("commands only"), speak, say("dictation too"), speak, say("commands only"), speak}},
        Case{"ApplicationModes",
             {speak, focus("firefox"), speak, focus("xterm"), speak, focus("chromium"), focus("xterm"), speak}},
        Case{"Reload", {speak, reload, speak, say("mode on spelling"), reload, say("mode off spelling"), speak}},
        Case{"ChangesInTheMiddleOfAnUtterance",
             {firstHalf, say("mode on spelling"), say("mode off spelling"), secondHalf, firstHalf, focus("firefox"),
              focus("xterm"), say("mode off mouse"), secondHalf, say("mode on mouse"), speak}},
        Case{"MoreGrammarsThanAreKept",
             {speak, say("mode off mouse"), say("mode on browser"), say("mode off keys"), say("commands only"),
              say("mode on mouse"), say("dictation too"), say("mode on keys"), say("mode off browser"),
              say("mode on spelling"), say("mode off spelling"), say("mode off mouse"), say("mode on mouse"), speak,
              say("mode off keys"), speak, say("mode on keys"), speak}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Spelling takes any word for its first letter: the offline engine hears the alphabet its mode file
// lists, and the interpreter types the letters.
TEST_F(ShippedModesAndEngine, SpellingModeHearsItsAlphabet) {
    interpreter->handleText("mode on spelling");
    passVocabularies();
    auto heard = engine->recognize(speech("alpha-bravo"));
    ASSERT_TRUE(heard) << heard.error().message();
    ASSERT_FALSE(heard->responses.empty());
    EXPECT_EQ(heard->responses.front().text, "alpha bravo");
    interpreter->handleText(heard->responses.front().text);
    EXPECT_EQ(device.take(), (std::vector<std::string>{"tap a", "tap b"}));
}

}  // namespace
}  // namespace voxmere::recognizer
