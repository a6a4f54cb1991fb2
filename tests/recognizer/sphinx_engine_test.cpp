// The PocketSphinx engine with the installed model (on Windows the copy beside the program) on
// espeak-ng speech: the grammar follows the vocabulary without a reload, even within an utterance,
// and a phrase outside it is not heard as itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "recognizer/engines/pocketsphinx/pocketsphinx_files.h"
#include "recognizer/engines/pocketsphinx/sphinx_engine.h"
#include "test_speech.h"

// Under LeakSanitizer: PocketSphinx 5prealpha leaks parts of every parsed grammar, of every
// phone-decode hypothesis, and now and then a list node of a grammar search fed audio as it comes.
// Stacks unwound through the library (built without frame pointers) let these suppressions name
// its functions, so a decoder this code failed to free would still be reported. Twelve frames
// reach them; a full stack at every allocation would make the suite three times slower.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0:malloc_context_size=12"; }
extern "C" const char* __lsan_default_suppressions() {
    return "leak:jsgf_parse_string\nleak:allphone_search_hyp\nleak:fsg_search_step\n";
}

namespace voxmere::recognizer {
namespace {

messaging::SpeechVocabulary commands(std::vector<std::string> phrases) {
    messaging::SpeechVocabulary vocabulary;
    for (std::string& phrase : phrases) vocabulary.commands.push_back({.phrase = std::move(phrase)});
    return vocabulary;
}

// The installed model, and an engine loaded from it; skipped where no model is installed.
class SphinxEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto found = defaultPocketsphinxFiles();
        ASSERT_TRUE(found);
        if (!std::filesystem::exists(found->acousticModel)) GTEST_SKIP() << "no installed model";
        files = *found;
        auto loaded = SphinxEngine::load({.decoder = files});
        ASSERT_TRUE(loaded) << loaded.error().message();
        engine.emplace(std::move(loaded).value());
    }

    pocketsphinx::DecoderFiles files;
    std::optional<SphinxEngine> engine;
};

TEST_F(SphinxEngineTest, TheGrammarFollowsTheVocabularyWithoutAReload) {
    // Accept every decode: this is about which phrases can come out, not how sure they are.
    engine->minimumFit = -1000;

    auto missing = engine->setVocabulary(commands({"scroll down", "mouse up", "voxmere help"}));
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->empty()) << "voxmere is spelt from vox and mere";
    const std::vector<std::int16_t> scrollDown = speech("scroll-down");
    ASSERT_FALSE(scrollDown.empty());
    auto heard = engine->recognize(scrollDown);
    ASSERT_TRUE(heard);
    ASSERT_FALSE(heard->responses.empty());
    EXPECT_EQ(heard->responses.front().text, "scroll down");

    // A new vocabulary: the old phrase is gone, a new one is heard.
    missing = engine->setVocabulary(commands({"mouse up", "copy that", "frobnicate"}));
    ASSERT_TRUE(missing);
    EXPECT_EQ(*missing, (std::set<std::string>{"frobnicate"}));
    heard = engine->recognize(speech("copy-that"));
    ASSERT_TRUE(heard);
    ASSERT_FALSE(heard->responses.empty());
    EXPECT_EQ(heard->responses.front().text, "copy that");
    heard = engine->recognize(scrollDown);
    ASSERT_TRUE(heard);
    for (const response& alternative : heard->responses) EXPECT_NE(alternative.text, "scroll down");

    // Words reported once are not reported again.
    missing = engine->setVocabulary(commands({"copy that", "frobnicate"}));
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->empty());
}

// The audio is decoded as it comes, 100 ms at a time: the words so far follow it, and finishing
// gives the whole phrase without decoding it again.
TEST_F(SphinxEngineTest, WordsFollowTheAudioAsItIsFed) {
    engine->minimumFit = -1000;
    ASSERT_TRUE(engine->setVocabulary(commands({"scroll down", "copy that", "mouse up"})));

    for (const auto& [name, text] : {std::pair{"copy-that", "copy that"}, std::pair{"scroll-down", "scroll down"}}) {
        SCOPED_TRACE(name);
        const std::vector<std::int16_t> audio = speech(name);
        ASSERT_FALSE(audio.empty());
        std::vector<std::string> partials;
        for (std::size_t at = 0; at < audio.size(); at += SphinxEngine::piece) {
            const MaybeError error =
                engine->feed(std::span(audio).subspan(at, std::min(SphinxEngine::piece, audio.size() - at)));
            ASSERT_FALSE(error) << error->message();
            partials.push_back(engine->wordsSoFar());
        }
        // Nothing is heard in the leading silence; the whole phrase once it was said.
        EXPECT_EQ(partials.front(), "");
        EXPECT_EQ(partials.back(), text);
        auto heard = engine->finish();
        ASSERT_TRUE(heard) << heard.error().message();
        ASSERT_FALSE(heard->responses.empty());
        EXPECT_EQ(heard->responses.front().text, text);
    }
}

// A new vocabulary while an utterance is under way: the audio so far is decoded again with it, so
// a phrase that only the new grammar holds is heard whole.
TEST_F(SphinxEngineTest, AVocabularyChangeInAnUtteranceDecodesItsAudioAgain) {
    engine->minimumFit = -1000;
    ASSERT_TRUE(engine->setVocabulary(commands({"scroll down", "mouse up"})));

    const std::vector<std::int16_t> audio = speech("copy-that");
    ASSERT_FALSE(audio.empty());
    const std::span whole(audio);
    const std::size_t half = audio.size() / 2;
    ASSERT_FALSE(engine->feed(whole.first(half)));
    ASSERT_TRUE(engine->setVocabulary(commands({"copy that", "select all"})));
    const MaybeError error = engine->feed(whole.subspan(half));
    ASSERT_FALSE(error) << error->message();
    EXPECT_EQ(engine->wordsSoFar(), "copy that");
    auto heard = engine->finish();
    ASSERT_TRUE(heard) << heard.error().message();
    ASSERT_FALSE(heard->responses.empty());
    EXPECT_EQ(heard->responses.front().text, "copy that");

    // The next utterance starts afresh with the new grammar.
    heard = engine->recognize(speech("scroll-down"));
    ASSERT_TRUE(heard);
    for (const response& alternative : heard->responses) EXPECT_NE(alternative.text, "scroll down");
}

// The language model takes the words only when no command can be said, and is loaded then; a
// path that cannot be read fails with the rest of the model, at once.
TEST_F(SphinxEngineTest, TheLanguageModelIsLoadedWhenFreeWordsFirstNeedIt) {
    SphinxFiles missing{.decoder = files};
    missing.decoder.languageModel = "no/such/model.lm.bin";
    auto failed = SphinxEngine::load(missing);
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().message().find("no/such/model.lm.bin"), std::string::npos) << failed.error().message();

    messaging::SpeechVocabulary freeWords;
    freeWords.freeWords = true;
    ASSERT_TRUE(engine->setVocabulary(freeWords));
    auto heard = engine->recognize(speech("copy-that"));
    ASSERT_TRUE(heard) << heard.error().message();
    ASSERT_FALSE(heard->responses.empty());
    EXPECT_FALSE(heard->responses.front().text.empty());

    // Back to commands: the grammar takes over again.
    ASSERT_TRUE(engine->setVocabulary(commands({"copy that", "scroll down"})));
    engine->minimumFit = -1000;
    heard = engine->recognize(speech("copy-that"));
    ASSERT_TRUE(heard) << heard.error().message();
    ASSERT_FALSE(heard->responses.empty());
    EXPECT_EQ(heard->responses.front().text, "copy that");
}

}  // namespace
}  // namespace voxmere::recognizer
