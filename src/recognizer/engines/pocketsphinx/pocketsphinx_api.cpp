#include "recognizer/engines/pocketsphinx/pocketsphinx_api.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <set>

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

namespace voxmere::pocketsphinx {
namespace {

// The library reports through one process-wide callback; the last error line it wrote is kept
// for the next error this wrapper returns.
std::mutex errorMutex;
std::string pendingLine;
std::string lastErrorLine;

void collectErrors(void*, err_lvl_t level, const char* format, ...) {
    if (level < ERR_ERROR) return;
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    std::lock_guard lock(errorMutex);
    pendingLine += text;
    if (!pendingLine.empty() && pendingLine.back() == '\n') {
        pendingLine.pop_back();
        // Lines start with the level and the source place: ERROR: "acmod.c", line 78: ".
        if (auto place = pendingLine.find(", line "); place != std::string::npos) {
            if (auto end = pendingLine.find(": ", place); end != std::string::npos) pendingLine.erase(0, end + 2);
        }
        lastErrorLine = std::move(pendingLine);
        pendingLine.clear();
    }
}

void quietLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        err_set_callback(collectErrors, nullptr);
        // The option table is printed straight to the log stream, past the callback.
        err_set_logfp(nullptr);
    });
}

Error libraryError(const std::string& what) {
    std::lock_guard lock(errorMutex);
    std::string reason = std::exchange(lastErrorLine, {});
    return reason.empty() ? Error(what) : makeError("{}: {}", what, reason);
}

}  // namespace

void Decoder::Free::operator()(ps_decoder_s* decoder) const { ps_free(decoder); }

// The options both decoders share, so the phone decode stays the reference the word decode is
// measured against.
Result<Decoder> Decoder::createWith(const std::string& acousticModel, const DecoderFiles* words) {
    quietLibrary();
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", acousticModel.c_str(),
                                   // Context-independent phones keep the reference decode fast.
                                   "-allphone_ci", "yes",
                                   // Measured on espeak-ng commands: a little noise keeps the
                                   // digital silence around speech from distorting the features
                                   // (58 % to 62 % of decodes right), and a lower silence
                                   // probability keeps a first word from being taken as silence.
                                   // The seed makes the noise the same on every run.
                                   "-dither", "yes", "-seed", "1", "-silprob", "0.001",
                                   // The default word insertion penalty: a higher one (1e-3) left a quarter of the
                                   // command decodes without any words on espeak-ng speech.
                                   nullptr);
    if (!config) return libraryError("could not set up the pocketsphinx options");
    if (words) {
        cmd_ln_set_str_r(config, "-dict", words->dictionary.c_str());
        cmd_ln_set_boolean_r(config, "-bestpath", true);
    }
    ps_decoder_t* decoder = ps_init(config);
    // The decoder keeps its own reference to the options.
    cmd_ln_free_r(config);
    if (!decoder) return libraryError("could not load the pocketsphinx model");
    return Decoder(decoder);
}

Result<Decoder> Decoder::create(const DecoderFiles& files) { return createWith(files.acousticModel, &files); }

Result<Decoder> Decoder::createPhoneDecoder(const std::string& acousticModel) {
    auto decoder = createWith(acousticModel, nullptr);
    if (!decoder) return decoder;
    if (ps_set_allphone(decoder->decoder_.get(), phoneSearch, nullptr) < 0) {
        return libraryError("could not set up the phone search");
    }
    if (MaybeError error = decoder->useSearch(phoneSearch)) return *error;
    return decoder;
}

std::optional<std::string> Decoder::pronunciation(const std::string& word) const {
    char* phones = ps_lookup_word(decoder_.get(), word.c_str());
    if (!phones) return std::nullopt;
    std::string text(phones);
    ckd_free(phones);
    return text;
}

MaybeError Decoder::addWord(const std::string& word, const std::string& phones) {
    // Not yet the current search's vocabulary: the next setGrammar takes it up.
    if (ps_add_word(decoder_.get(), word.c_str(), phones.c_str(), FALSE) < 0) {
        return libraryError(fmt::format("could not add the word {} ({})", word, phones));
    }
    return std::nullopt;
}

MaybeError Decoder::setGrammar(const std::string& name, const std::string& jsgf) {
    if (name == currentSearch_) return makeError("the grammar search {} is in use and cannot be replaced", name);
    if (ps_set_jsgf_string(decoder_.get(), name.c_str(), jsgf.c_str()) < 0) {
        return libraryError("could not build the command grammar");
    }
    return std::nullopt;
}

MaybeError Decoder::addLanguageModel(const std::string& path) {
    if (ps_set_lm_file(decoder_.get(), languageModelSearch, path.c_str()) < 0) {
        return libraryError("could not load the language model " + path);
    }
    return std::nullopt;
}

MaybeError Decoder::useSearch(const std::string& name) {
    // The current search is remembered here: the library's ps_get_search leaks an iterator on
    // every call, twice per utterance otherwise.
    if (currentSearch_ == name) return std::nullopt;
    if (ps_set_search(decoder_.get(), name.c_str()) < 0) return libraryError("could not switch to the search " + name);
    currentSearch_ = name;
    return std::nullopt;
}

int Decoder::speechFrames() const {
    int speech = 0;
    // The iterator frees itself after the last segment.
    for (ps_seg_t* segment = ps_seg_iter(decoder_.get()); segment; segment = ps_seg_next(segment)) {
        // Silence and noise are the model's filler words: "<sil>", "[NOISE]".
        const char* word = ps_seg_word(segment);
        if (!word || word[0] == '<' || word[0] == '[') continue;
        int start = 0, end = 0;
        ps_seg_frames(segment, &start, &end);
        speech += end - start + 1;
    }
    return speech;
}

MaybeError Decoder::startUtterance() {
    if (ps_start_utt(decoder_.get()) < 0) return libraryError("could not start decoding");
    return std::nullopt;
}

MaybeError Decoder::feed(std::span<const std::int16_t> samples) {
    if (!samples.empty() && ps_process_raw(decoder_.get(), samples.data(), samples.size(), FALSE, FALSE) < 0) {
        return libraryError("could not decode the audio");
    }
    return std::nullopt;
}

std::string Decoder::wordsSoFar() const {
    std::int32_t score = 0;
    const char* text = ps_get_hyp(decoder_.get(), &score);
    return std::string(text ? text : "");
}

Hypothesis Decoder::hypothesisSoFar() const {
    std::int32_t score = 0;
    const char* text = ps_get_hyp(decoder_.get(), &score);
    return {.text = text ? text : "", .score = logmath_log_to_ln(ps_get_logmath(decoder_.get()), score)};
}

Result<std::vector<Hypothesis>> Decoder::finishUtterance(std::size_t maxHypotheses) {
    ps_decoder_t* decoder = decoder_.get();
    if (ps_end_utt(decoder) < 0) return libraryError("could not finish decoding");

    logmath_t* logmath = ps_get_logmath(decoder);
    std::vector<Hypothesis> hypotheses;
    std::set<std::string> seen;
    auto add = [&](const char* text, std::int32_t score) {
        if (!text || !seen.insert(text).second) return;
        hypotheses.push_back({.text = text, .score = logmath_log_to_ln(logmath, score)});
    };
    std::int32_t bestScore = 0;
    const char* best = ps_get_hyp(decoder, &bestScore);
    add(best, bestScore);
    ps_nbest_t* nbest = hypotheses.size() < maxHypotheses ? ps_nbest(decoder) : nullptr;
    while (nbest && hypotheses.size() < maxHypotheses) {
        std::int32_t score = 0;
        // The score is read only after the call that writes it: as two arguments of one call
        // their order would be unspecified, and the score was read as 0 before it was written.
        const char* text = ps_nbest_hyp(nbest, &score);
        add(text, score);
        // Frees the iterator itself after the last hypothesis.
        nbest = ps_nbest_next(nbest);
    }
    if (nbest) ps_nbest_free(nbest);
    return hypotheses;
}

void Decoder::abandonUtterance() { ps_end_utt(decoder_.get()); }

}  // namespace voxmere::pocketsphinx
