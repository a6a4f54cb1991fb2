#pragma once
// PocketSphinx with this program's grammar: decodes an utterance against the commands that can
// be said now, judges how sure the decode is against an unconstrained phone decode of the same
// audio, and uses the language model for free words when no command can be said.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "error/error.h"
#include "messaging/vocabulary.h"
#include "recognizer/pocketsphinx/pocketsphinx_api.h"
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
    // commands (bench/recognizer_offline): together they drop nearly all wrong decodes and three
    // in ten right ones; the fit alone lets three times as many wrong ones through.
    static constexpr double defaultMinimumFit = -0.0048;
    static constexpr double defaultMinimumMargin = 0.0001;

    static Result<SphinxEngine> load(const SphinxFiles& files);

    // Builds and selects the search for what can be said now; gives the words that cannot be
    // heard and were not reported before.
    Result<std::set<std::string>> setVocabulary(const messaging::SpeechVocabulary& vocabulary);

    Result<SphinxRecognition> recognize(const std::vector<std::int16_t>& samples);

    // The best command words for the utterance's samples so far (the same vector, grown since
    // the last call), decoded along with the audio; empty when no command can be said.
    Result<std::string> partial(const std::vector<std::int16_t>& samples);

    double minimumFit = defaultMinimumFit;
    double minimumMargin = defaultMinimumMargin;

private:
    explicit SphinxEngine(pocketsphinx::Decoder decoder) : decoder_(std::move(decoder)) {}
    Result<double> phoneScore(const std::vector<std::int16_t>& samples);
    Result<std::vector<pocketsphinx::Hypothesis>> decodeWith(const char* search,
                                                             const std::vector<std::int16_t>& samples);
    bool sure(const std::vector<pocketsphinx::Hypothesis>& hypotheses, double reference, int speechFrames) const;
    // Ends the decode that partial() keeps open, before the decoder is used otherwise.
    void endPartial();

    pocketsphinx::Decoder decoder_;
    bool hasGrammar_ = false;
    bool freeWords_ = false;
    std::string grammarText_;
    std::set<std::string> reported_;
    // Samples fed to the open partial decode; none while it is closed.
    std::optional<std::size_t> partialFed_;
};

// Reads a dictionary file of the user's own words: "word phones..." per line; blank lines and
// lines starting with ";;" are skipped.
Result<std::vector<std::pair<std::string, std::string>>> readExtraDictionary(const std::string& path);

}  // namespace voxmere::recognizer
