#pragma once
// A thin wrapper of the program's own over the PocketSphinx decoder: owns the native handles,
// turns the library's failures into errors with the library's own reason, and keeps its chatter
// out of the console.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "error/error.h"

struct ps_decoder_s;

namespace voxmere::pocketsphinx {

struct DecoderFiles {
    std::string acousticModel;  // directory
    std::string dictionary;
    std::string languageModel;
};

struct Hypothesis {
    std::string text;
    // The path score in natural-log units (higher is better).
    double score = 0;
};

class Decoder {
public:
    static Result<Decoder> create(const DecoderFiles& files);

    // The word's phones separated by spaces, or none when the dictionary lacks it.
    std::optional<std::string> pronunciation(const std::string& word) const;
    MaybeError addWord(const std::string& word, const std::string& phones);

    // Adds or replaces the named grammar search.
    MaybeError setGrammar(const std::string& name, const std::string& jsgf);
    // The search of the language model, and one of phones only, the reference for how well any
    // words at all fit the audio.
    static constexpr const char* languageModelSearch = "_default";
    static constexpr const char* phoneSearch = "phones";
    MaybeError useSearch(const std::string& name);

    // Decodes a whole utterance with the current search; up to maxHypotheses distinct texts,
    // best first (empty when nothing was recognised).
    Result<std::vector<Hypothesis>> decode(const std::vector<std::int16_t>& samples, std::size_t maxHypotheses);
    // The 10 ms frames that the words of the last decode's best hypothesis take, without the silence
    // and noise around and between them.
    int speechFrames() const;
    // Streaming: an utterance of the current search that audio is fed to as it comes, with the
    // best words so far after each piece. decode() must not run while one is open.
    MaybeError startUtterance();
    Result<std::string> feed(const std::int16_t* samples, std::size_t count);
    void endUtterance();

private:
    struct Free {
        void operator()(ps_decoder_s* decoder) const;
    };
    explicit Decoder(ps_decoder_s* decoder) : decoder_(decoder) {}
    std::unique_ptr<ps_decoder_s, Free> decoder_;
    std::string currentSearch_;
};

}  // namespace voxmere::pocketsphinx
