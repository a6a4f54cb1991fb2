#pragma once
// PocketSphinx with this program's grammar: decodes an utterance against the commands that can
// be said now, judges how sure the decode is against an unconstrained phone decode of the same
// audio, and uses the language model for free words when no command can be said.

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "error/error.h"
#include "messaging/vocabulary.h"
#include "recognizer/engines/pocketsphinx/grammar_searches.h"
#include "recognizer/engines/pocketsphinx/pocketsphinx_api.h"
#include "recognizer/recognizer.h"

namespace voxmere::recognizer {

struct SphinxFiles {
    pocketsphinx::DecoderFiles decoder;
    // Optional: the user's own words, one per line, "word PH O N E S".
    std::string extraDictionary;
};

struct SphinxRecognition {
    // Alternatives for selectResponse, best first; empty when nothing was heard or the decode
    // was rejected.
    std::vector<response> responses;
    // The best command decode, when it was rejected as unsure; else empty.
    std::string rejected;
};

class SphinxEngine {
public:
    // A command decode counts as sure when its score per frame of speech is within minimumFit of
    // the phone decode's, and ahead of the next different command decode by at least
    // minimumMargin per frame of speech (scores in the decoder's natural-log units); the silence
    // around the words would only dilute the difference. Set from espeak-ng speech of the default
    // commands decoded as the program decodes it (bench/recognizer_offline, five runs): together
    // they keep wrong decodes under one in a hundred and half of the right ones.
    static constexpr double defaultMinimumFit = -0.0039;
    static constexpr double defaultMinimumMargin = 0.0006;
    // The program hands audio over 100 ms at a time.
    static constexpr std::size_t piece = 1600;

    static Result<SphinxEngine> load(const SphinxFiles& files);

    // Builds and selects the search for what can be said now; gives the words that cannot be
    // heard and were not reported before. An utterance under way is decoded again from its start
    // with the new search.
    Result<std::set<std::string>> setVocabulary(const messaging::SpeechVocabulary& vocabulary);

    // The next audio of the utterance, decoded as it comes.
    MaybeError feed(std::span<const std::int16_t> samples);
    // The best command words of the utterance so far (empty when no command can be said).
    std::string wordsSoFar() const;
    // How well those words fit the audio so far against the phone decode, per frame of speech in
    // the decoder's natural-log units (0 as well as any phones, lower the worse); none without words.
    std::optional<double> fitSoFar() const;
    // Ends the utterance: what little decoding is left, the sureness check and the alternatives.
    Result<SphinxRecognition> finish();
    // A whole utterance, fed in pieces as the program feeds it.
    Result<SphinxRecognition> recognize(std::span<const std::int16_t> samples);

    double minimumFit = defaultMinimumFit;
    double minimumMargin = defaultMinimumMargin;

private:
    SphinxEngine(pocketsphinx::Decoder words, pocketsphinx::Decoder phones, std::string languageModel)
        : words_(std::move(words)), phones_(std::move(phones)), languageModel_(std::move(languageModel)) {}
    // The search that decodes the words now; empty when none can be said.
    std::string wordSearch() const;
    MaybeError startWords();
    MaybeError feedWords(std::span<const std::int16_t> samples);
    bool sure(const std::vector<pocketsphinx::Hypothesis>& hypotheses, double reference, int speechFrames) const;

    // Commands (or free words) and the phone reference decode the same audio side by side, so
    // that little is left to do when the utterance ends.
    pocketsphinx::Decoder words_;
    pocketsphinx::Decoder phones_;
    std::string languageModel_;
    bool languageModelLoaded_ = false;
    bool hasGrammar_ = false;
    bool freeWords_ = false;
    GrammarSearches grammars_;
    // The search that holds the current grammar.
    std::string grammarSearch_;
    std::string grammarText_;
    std::set<std::string> reported_;
    // The open utterance's audio, kept to decode it again when the search changes under it.
    std::vector<std::int16_t> utterance_;
    bool open_ = false;
    bool wordsOpen_ = false;
    // The first failure while feeding, reported when the utterance is finished.
    MaybeError failure_;
};

// Reads a dictionary file of the user's own words: "word phones..." per line; blank lines and
// lines starting with ";;" are skipped.
Result<std::vector<std::pair<std::string, std::string>>> readExtraDictionary(const std::string& path);

}  // namespace voxmere::recognizer
