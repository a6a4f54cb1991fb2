// The PocketSphinx engine with the installed model on espeak-ng speech: the grammar follows the
// vocabulary without a reload, and a phrase outside it is not heard as itself.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include <fmt/format.h>

#include "recognizer/pocketsphinx_files.h"
#include "recognizer/sphinx_engine.h"

// Under LeakSanitizer: PocketSphinx 5prealpha leaks parts of every parsed grammar and of every
// phone-decode hypothesis. Full stacks let these suppressions name the library's functions, so a
// decoder this code failed to free would still be reported.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:jsgf_parse_string\nleak:allphone_search_hyp\n"; }

namespace voxmere::recognizer {
namespace {

std::vector<std::int16_t> speak(const std::string& text) {
    const std::string command = fmt::format(
        "espeak-ng -v en-us -s 150 --stdout '{}' | sox -t wav - -t raw -r 16000 -c 1 -b 16 -e signed-integer -L - "
        "pad 0.3 0.3",
        text);
    std::vector<std::int16_t> samples;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::int16_t buffer[4096];
    for (std::size_t n; pipe && (n = std::fread(buffer, sizeof buffer[0], 4096, pipe.get())) > 0;) {
        samples.insert(samples.end(), buffer, buffer + n);
    }
    return samples;
}

messaging::SpeechVocabulary commands(std::vector<std::string> phrases) {
    messaging::SpeechVocabulary vocabulary;
    for (std::string& phrase : phrases) vocabulary.commands.push_back({.phrase = std::move(phrase)});
    return vocabulary;
}

TEST(SphinxEngine, TheGrammarFollowsTheVocabularyWithoutAReload) {
    auto files = defaultPocketsphinxFiles();
    ASSERT_TRUE(files);
    if (!std::filesystem::exists(files->acousticModel)) GTEST_SKIP() << "no installed model";
    auto engine = SphinxEngine::load({.decoder = *files});
    ASSERT_TRUE(engine) << engine.error().message();
    // Accept every decode: this is about which phrases can come out, not how sure they are.
    engine->minimumFit = -1000;

    auto missing = engine->setVocabulary(commands({"scroll down", "mouse up", "voxmere help"}));
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->empty()) << "voxmere is spelt from vox and mere";
    const std::vector<std::int16_t> scrollDown = speak("scroll down");
    ASSERT_FALSE(scrollDown.empty()) << "espeak-ng and sox are needed";
    auto heard = engine->recognize(scrollDown);
    ASSERT_TRUE(heard);
    ASSERT_FALSE(heard->responses.empty());
    EXPECT_EQ(heard->responses.front().text, "scroll down");

    // A new vocabulary: the old phrase is gone, a new one is heard.
    missing = engine->setVocabulary(commands({"mouse up", "copy that", "frobnicate"}));
    ASSERT_TRUE(missing);
    EXPECT_EQ(*missing, (std::set<std::string>{"frobnicate"}));
    heard = engine->recognize(speak("copy that"));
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

}  // namespace
}  // namespace voxmere::recognizer
