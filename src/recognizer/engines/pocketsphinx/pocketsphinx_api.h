#pragma once
// A thin wrapper of the program's own over the PocketSphinx decoder: owns the native handles,
// turns the library's failures into errors with the library's own reason, and keeps its chatter
// out of the console.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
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
    // A decoder of words with the dictionary; its language model is added when first needed.
    static Result<Decoder> create(const DecoderFiles& files);
    // A decoder of phones only, whose search is set up and current: the reference for how well
    // any words at all fit the audio. It needs neither dictionary nor language model, so it
    // loads in a few milliseconds.
    static Result<Decoder> createPhoneDecoder(const std::string& acousticModel);

    // The word's phones separated by spaces, or none when the dictionary lacks it.
    std::optional<std::string> pronunciation(const std::string& word) const;
    MaybeError addWord(const std::string& word, const std::string& phones);

    // Adds or replaces the named grammar search. The search in use cannot be replaced: the library
    // would free it while the decoder still holds it.
    MaybeError setGrammar(const std::string& name, const std::string& jsgf);
    // Adds the search of the language model.
    MaybeError addLanguageModel(const std::string& path);
    // The search of the language model, and the phone decoder's search.
    static constexpr const char* languageModelSearch = "language model";
    static constexpr const char* phoneSearch = "phones";
    MaybeError useSearch(const std::string& name);
    // The search the decoder holds: the last one used, even after its utterance ended.
    const std::string& searchInUse() const { return currentSearch_; }

    // An utterance of the current search that audio is fed to as it comes; finishing it gives up
    // to maxHypotheses distinct texts, best first (empty when nothing was recognised).
    MaybeError startUtterance();
    MaybeError feed(std::span<const std::int16_t> samples);
    // The best words of the open utterance so far.
    std::string wordsSoFar() const;
    // The same with the path's score so far (natural-log units).
    Hypothesis hypothesisSoFar() const;
    Result<std::vector<Hypothesis>> finishUtterance(std::size_t maxHypotheses);
    // Ends an utterance whose words are not wanted.
    void abandonUtterance();
    // The 10 ms frames that the words of the best hypothesis take (of the open utterance so far,
    // or of the last finished one), without the silence and noise around and between them.
    int speechFrames() const;

private:
    struct Free {
        void operator()(ps_decoder_s* decoder) const;
    };
    explicit Decoder(ps_decoder_s* decoder) : decoder_(decoder) {}
    // The words decoder is given its dictionary; the phone decoder none.
    static Result<Decoder> createWith(const std::string& acousticModel, const DecoderFiles* words);
    std::unique_ptr<ps_decoder_s, Free> decoder_;
    std::string currentSearch_;
};

}  // namespace voxmere::pocketsphinx
