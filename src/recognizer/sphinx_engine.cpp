#include "recognizer/sphinx_engine.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "recognizer/sphinx_grammar.h"

namespace voxmere::recognizer {
namespace {

constexpr const char* grammarSearch = "commands";
constexpr std::size_t maxAlternatives = 5;

}  // namespace

Result<std::vector<std::pair<std::string, std::string>>> readExtraDictionary(const std::string& path) {
    std::ifstream file(path);
    if (!file) return makeError("could not open the extra dictionary {}", path);
    std::vector<std::pair<std::string, std::string>> words;
    for (std::string line; std::getline(file, line);) {
        if (line.starts_with(";;")) continue;
        std::istringstream stream(line);
        std::string word;
        if (!(stream >> word)) continue;
        std::string phones;
        for (std::string phone; stream >> phone;) phones += (phones.empty() ? "" : " ") + phone;
        if (phones.empty()) return makeError("the extra dictionary {} gives no phones for {}", path, word);
        words.emplace_back(word, phones);
    }
    return words;
}

Result<SphinxEngine> SphinxEngine::load(const SphinxFiles& files) {
    auto decoder = pocketsphinx::Decoder::create(files.decoder);
    if (!decoder) return decoder.error();
    SphinxEngine engine(std::move(decoder).value());
    if (!files.extraDictionary.empty()) {
        auto words = readExtraDictionary(files.extraDictionary);
        if (!words) return words.error();
        for (const auto& [word, phones] : *words) {
            if (MaybeError error = engine.decoder_.addWord(word, phones)) return *error;
        }
    }
    return engine;
}

Result<std::set<std::string>> SphinxEngine::setVocabulary(const messaging::SpeechVocabulary& vocabulary) {
    endPartial();
    freeWords_ = vocabulary.freeWords;
    SphinxGrammar grammar = buildSphinxGrammar(
        vocabulary, [this](const std::string& word) { return decoder_.pronunciation(word); });
    std::set<std::string> unreported;
    for (const std::string& word : grammar.missingWords) {
        if (reported_.insert(word).second) unreported.insert(word);
    }
    hasGrammar_ = !grammar.jsgf.empty();
    if (!hasGrammar_ || grammar.jsgf == grammarText_) return unreported;
    // The grammar is replaced only while another search is current, so the decoder never holds
    // on to the search being freed.
    if (MaybeError error = decoder_.useSearch(pocketsphinx::Decoder::phoneSearch)) return *error;
    for (const auto& [word, phones] : grammar.addedWords) {
        if (decoder_.pronunciation(word)) continue;
        if (MaybeError error = decoder_.addWord(word, phones)) return *error;
    }
    if (MaybeError error = decoder_.setGrammar(grammarSearch, grammar.jsgf)) {
        hasGrammar_ = false;
        return *error;
    }
    grammarText_ = std::move(grammar.jsgf);
    return unreported;
}

Result<double> SphinxEngine::phoneScore(const std::vector<std::int16_t>& samples) {
    if (MaybeError error = decoder_.useSearch(pocketsphinx::Decoder::phoneSearch)) return *error;
    auto phones = decoder_.decode(samples, 1);
    if (!phones) return phones.error();
    return phones->empty() ? 0.0 : phones->front().score;
}

Result<std::vector<pocketsphinx::Hypothesis>> SphinxEngine::decodeWith(const char* search,
                                                                       const std::vector<std::int16_t>& samples) {
    if (MaybeError error = decoder_.useSearch(search)) return *error;
    return decoder_.decode(samples, maxAlternatives);
}

bool SphinxEngine::sure(const std::vector<pocketsphinx::Hypothesis>& hypotheses, double reference,
                        int speechFrames) const {
    const double perFrame = 1.0 / std::max(speechFrames, 1);
    const pocketsphinx::Hypothesis& best = hypotheses.front();
    // How well the words explain the audio against any phones at all.
    if ((best.score - reference) * perFrame < minimumFit) return false;
    // How far the best command is ahead of the nearest other command: a near tie is a guess.
    return hypotheses.size() < 2 || (best.score - hypotheses[1].score) * perFrame >= minimumMargin;
}

Result<std::string> SphinxEngine::partial(const std::vector<std::int16_t>& samples) {
    if (!hasGrammar_) return std::string();
    if (!partialFed_) {
        if (MaybeError error = decoder_.useSearch(grammarSearch)) return *error;
        if (MaybeError error = decoder_.startUtterance()) return *error;
        partialFed_ = 0;
    }
    const std::size_t from = std::min(*partialFed_, samples.size());
    partialFed_ = samples.size();
    return decoder_.feed(samples.data() + from, samples.size() - from);
}

void SphinxEngine::endPartial() {
    if (!partialFed_) return;
    decoder_.endUtterance();
    partialFed_.reset();
}

Result<SphinxRecognition> SphinxEngine::recognize(const std::vector<std::int16_t>& samples) {
    endPartial();
    SphinxRecognition recognition;
    if (!hasGrammar_ && !freeWords_) return recognition;
    auto reference = phoneScore(samples);
    if (!reference) return reference.error();
    // Only when no command can be said does the language model take the words: measured on
    // commands it is nearly always wrong, and a wrong action is worse than none, so an unsure
    // command decode is dropped rather than typed.
    const char* search = hasGrammar_ ? grammarSearch : pocketsphinx::Decoder::languageModelSearch;
    auto hypotheses = decodeWith(search, samples);
    if (!hypotheses) return hypotheses.error();
    if (hypotheses->empty()) return recognition;
    const int frames = std::max(decoder_.speechFrames(), 1);
    if (hasGrammar_ && !sure(*hypotheses, *reference, frames)) {
        recognition.rejected = hypotheses->front().text;
        return recognition;
    }
    for (const pocketsphinx::Hypothesis& hypothesis : *hypotheses) {
        // 1 when the words fit as well as the free phone decode, smaller the worse they fit.
        const double fit = std::min(0.0, (hypothesis.score - *reference) / frames);
        recognition.responses.push_back({.confidence = std::exp(fit), .text = hypothesis.text});
    }
    return recognition;
}

}  // namespace voxmere::recognizer
