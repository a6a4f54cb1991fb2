// Feeds the PocketSphinx engine, with the installed model, vocabulary changes, audio and utterance
// ends in whatever order the input gives, as the recognizer task hands them over. The engine lives
// across inputs as it lives across utterances in the program, so its kept grammars are chosen,
// replaced and chosen again as the run goes on. The input is read a byte at a time:
//
//   0 mod 4   a new vocabulary: two bytes choose which of the phrases below can be said, a third
//             whether other words are welcome and whether the first phrase takes numbers
//   1 mod 4   audio: the next byte times 16 samples, read from the bytes after it
//   2 mod 4   the utterance ends
//   3 mod 4   the words so far are read

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "recognizer/engines/pocketsphinx/pocketsphinx_files.h"
#include "recognizer/engines/pocketsphinx/sphinx_engine.h"

// The library's own leaks: parts of every parsed grammar and of phone-decode hypotheses. Full
// stacks let the suppressions name its functions.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() {
    return "leak:jsgf_parse_string\nleak:allphone_search_hyp\nleak:fsg_search_step\n";
}

namespace {

using namespace voxmere;

constexpr std::array<const char*, 16> phrases{
    "scroll down", "mouse up",  "copy that", "select all", "new line",  "go left",    "mode on",    "mode off",
    "wake up",     "page down", "press",     "undo that",  "click",     "go to sleep", "show help", "spelling"};

std::optional<recognizer::SphinxEngine> engine;

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool empty() const { return at_ >= bytes_.size(); }
    std::uint8_t next() { return empty() ? 0 : bytes_[at_++]; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

messaging::SpeechVocabulary vocabulary(Reader& input) {
    const unsigned chosen = input.next() | (input.next() << 8);
    const std::uint8_t flags = input.next();
    messaging::SpeechVocabulary vocabulary;
    for (std::size_t i = 0; i < phrases.size(); ++i) {
        if (!(chosen & (1u << i))) continue;
        messaging::SpokenCommand command{.phrase = phrases[i]};
        if (vocabulary.commands.empty() && (flags & 2)) {
            command.arguments = {messaging::ArgumentWords::Numbers};
            command.maxArguments = 3;
        }
        vocabulary.commands.push_back(std::move(command));
    }
    vocabulary.numberRoles = {.digits = {"one", "two", "three"}, .tens = {"twenty"}, .multipliers = {"hundred"}};
    vocabulary.completionWord = "halt";
    vocabulary.freeWords = flags & 1;
    return vocabulary;
}

std::vector<std::int16_t> audio(Reader& input) {
    std::vector<std::int16_t> samples(input.next() * std::size_t{16});
    for (std::int16_t& sample : samples) {
        sample = static_cast<std::int16_t>(input.next() | (input.next() << 8));
    }
    return samples;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    auto files = recognizer::defaultPocketsphinxFiles();
    if (!files) std::abort();
    auto loaded = recognizer::SphinxEngine::load({.decoder = *files});
    if (!loaded) std::abort();
    engine.emplace(std::move(loaded).value());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader input({data, size});
    while (!input.empty()) {
        switch (input.next() % 4) {
            case 0: (void)engine->setVocabulary(vocabulary(input)); break;
            case 1: (void)engine->feed(audio(input)); break;
            case 2: (void)engine->finish(); break;
            case 3: (void)engine->wordsSoFar(); break;
        }
    }
    // The next input starts a new utterance.
    (void)engine->finish();
    return 0;
}
