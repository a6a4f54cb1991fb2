#include "recognizer/engines/pocketsphinx/sphinx_engine.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <utility>

#include "recognizer/engines/pocketsphinx/sphinx_grammar.h"

namespace voxmere::recognizer {
namespace {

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
    // The language model is loaded only when no command can be said, which is seldom: its load
    // would triple the start and its release double the quit. A path that cannot be read still
    // fails here, with the rest of the model.
    if (!std::ifstream(files.decoder.languageModel)) {
        return makeError("could not open the language model {}", files.decoder.languageModel);
    }
    auto words = pocketsphinx::Decoder::create(files.decoder);
    if (!words) return words.error();
    auto phones = pocketsphinx::Decoder::createPhoneDecoder(files.decoder.acousticModel);
    if (!phones) return phones.error();
    SphinxEngine engine(std::move(words).value(), std::move(phones).value(), files.decoder.languageModel);
    if (!files.extraDictionary.empty()) {
        auto extra = readExtraDictionary(files.extraDictionary);
        if (!extra) return extra.error();
        for (const auto& [word, pronunciation] : *extra) {
            if (MaybeError error = engine.words_.addWord(word, pronunciation)) return *error;
        }
    }
    return engine;
}

std::string SphinxEngine::wordSearch() const {
    if (hasGrammar_) return grammarSearch_;
    return freeWords_ ? pocketsphinx::Decoder::languageModelSearch : "";
}

Result<std::set<std::string>> SphinxEngine::setVocabulary(const messaging::SpeechVocabulary& vocabulary) {
    SphinxGrammar grammar = buildSphinxGrammar(
        vocabulary, [this](const std::string& word) { return words_.pronunciation(word); });
    std::set<std::string> unreported;
    for (const std::string& word : grammar.missingWords) {
        if (reported_.insert(word).second) unreported.insert(word);
    }
    const std::string searchBefore = wordSearch();
    freeWords_ = vocabulary.freeWords;
    hasGrammar_ = !grammar.jsgf.empty();
    const bool newGrammar = hasGrammar_ && grammar.jsgf != grammarText_;
    if (searchBefore == wordSearch() && !newGrammar) return unreported;
    if (wordsOpen_) {
        words_.abandonUtterance();
        wordsOpen_ = false;
    }
    if (newGrammar) {
        bool wordsAdded = false;
        for (const auto& [word, phones] : grammar.addedWords) {
            if (words_.pronunciation(word)) continue;
            if (MaybeError error = words_.addWord(word, phones)) return *error;
            wordsAdded = true;
        }
        if (wordsAdded) grammars_.dictionaryChanged();
        GrammarSearches::Choice search = grammars_.choose(grammar.jsgf, words_.searchInUse());
        if (search.build) {
            if (MaybeError error = words_.setGrammar(search.name, grammar.jsgf)) {
                grammars_.forget(search.name);
                hasGrammar_ = false;
                grammarText_.clear();
                return *error;
            }
        }
        grammarSearch_ = std::move(search.name);
        grammarText_ = std::move(grammar.jsgf);
    }
    if (wordSearch() == pocketsphinx::Decoder::languageModelSearch && !languageModelLoaded_) {
        if (MaybeError error = words_.addLanguageModel(languageModel_)) {
            freeWords_ = false;
            return *error;
        }
        languageModelLoaded_ = true;
    }
    if (open_ && !failure_) {
        failure_ = startWords();
        if (!failure_) failure_ = feedWords(utterance_);
    }
    return unreported;
}

MaybeError SphinxEngine::startWords() {
    const std::string search = wordSearch();
    if (search.empty()) return std::nullopt;
    if (MaybeError error = words_.useSearch(search)) return error;
    if (MaybeError error = words_.startUtterance()) return error;
    wordsOpen_ = true;
    return std::nullopt;
}

MaybeError SphinxEngine::feedWords(std::span<const std::int16_t> samples) {
    return wordsOpen_ ? words_.feed(samples) : std::nullopt;
}

MaybeError SphinxEngine::feed(std::span<const std::int16_t> samples) {
    MaybeError error;
    if (!open_) {
        open_ = true;
        utterance_.clear();
        error = phones_.startUtterance();
        if (!error) error = startWords();
    }
    utterance_.insert(utterance_.end(), samples.begin(), samples.end());
    // A decode that failed earlier is not fed again; finish() reports its failure.
    if (failure_) return std::nullopt;
    if (!error) error = phones_.feed(samples);
    if (!error) error = feedWords(samples);
    failure_ = error;
    return error;
}

std::string SphinxEngine::wordsSoFar() const {
    return hasGrammar_ && wordsOpen_ && !failure_ ? words_.wordsSoFar() : std::string();
}

std::optional<double> SphinxEngine::fitSoFar() const {
    if (!hasGrammar_ || !wordsOpen_ || failure_) return std::nullopt;
    const pocketsphinx::Hypothesis words = words_.hypothesisSoFar();
    if (words.text.empty()) return std::nullopt;
    const pocketsphinx::Hypothesis phones = phones_.hypothesisSoFar();
    return (words.score - phones.score) / std::max(words_.speechFrames(), 1);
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

Result<SphinxRecognition> SphinxEngine::finish() {
    SphinxRecognition recognition;
    if (!open_) return recognition;
    open_ = false;
    auto phones = phones_.finishUtterance(1);
    Result<std::vector<pocketsphinx::Hypothesis>> hypotheses = std::vector<pocketsphinx::Hypothesis>();
    if (wordsOpen_) {
        hypotheses = words_.finishUtterance(maxAlternatives);
        wordsOpen_ = false;
    }
    if (MaybeError error = std::exchange(failure_, std::nullopt)) return *error;
    if (!phones) return phones.error();
    if (!hypotheses) return hypotheses.error();
    if (hypotheses->empty()) return recognition;
    const double reference = phones->empty() ? 0.0 : phones->front().score;
    const int frames = std::max(words_.speechFrames(), 1);
    // Only when no command can be said does the language model take the words: measured on
    // commands it is nearly always wrong, and a wrong action is worse than none, so an unsure
    // command decode is dropped rather than typed.
    if (hasGrammar_ && !sure(*hypotheses, reference, frames)) {
        recognition.rejected = hypotheses->front().text;
        return recognition;
    }
    for (const pocketsphinx::Hypothesis& hypothesis : *hypotheses) {
        // 1 when the words fit as well as the free phone decode, smaller the worse they fit.
        const double fit = std::min(0.0, (hypothesis.score - reference) / frames);
        recognition.responses.push_back({.confidence = std::exp(fit), .text = hypothesis.text});
    }
    return recognition;
}

Result<SphinxRecognition> SphinxEngine::recognize(std::span<const std::int16_t> samples) {
    for (std::size_t at = 0; at < samples.size(); at += piece) {
        // A failure is kept and answered by finish(), which also closes the decodes.
        (void)feed(samples.subspan(at, std::min(piece, samples.size() - at)));
    }
    return finish();
}

}  // namespace voxmere::recognizer
