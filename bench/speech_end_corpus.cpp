// Where a complete command ends its utterance, on a spoken corpus of phrases said with pauses
// between their words (scripts/speech-corpus: flite's slt, rms and awb and espeak-ng en-us, three
// rooms). PocketSphinx decodes each phrase with the grammar of the default data directory's
// initially active modes, 100 ms at a time as the program feeds it; after each buffer the bench
// keeps what the engine has heard so far and how much quiet ends the audio, as the microphone
// measures it. From these it replays the microphone's cut for every pair of quiet durations on a
// grid, and counts
//   - false splits: utterances cut early while loud speech was still to come (the rest would run
//     on its own), apart from those that the whole gap cuts too;
//   - the time from the end of the last word to the cut, by kind of phrase (p50, p90).
// Then it fits the durations as the program's are fitted: each voice in turn is held out, the
// pair with no false split on the other voices and the least time to the cut is chosen, and the
// held-out voice is checked with it. The same is done for rules that also ask the engine how well
// its words fit the audio so far, and shorten the quiet when they fit well: a mishearing during a
// pause inside a phrase should fit worse than a command said in full.
//
// Usage: bench_speech_end_corpus [corpus directory] [threshold]
// The corpus is written there first when it is missing (about two minutes).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "default_data.h"
#include "interpreter/vocabulary.h"
#include "log/log.h"
#include "microphone/segmenter.h"
#include "recognizer/command_end.h"
#include "recognizer/engines/pocketsphinx/pocketsphinx_files.h"
#include "recognizer/engines/pocketsphinx/sphinx_engine.h"
#include "settings/settings.h"

namespace {

using namespace voxmere;
namespace fs = std::filesystem;

constexpr int sampleRate = settings::AudioSampleRate;
constexpr int bufferSamples = microphone::bufferLength;
constexpr int gapMilliseconds = 500;

// What the engine heard after each buffer, as the class of quiet it asks for.
enum class Heard { Nothing, Complete, MayContinue };

// The kind of a whole phrase, by what it asks for once said in full.
enum class Kind { ArgumentFree, WithArguments, NeverEarly };

const char* kindName(Kind kind) {
    switch (kind) {
        case Kind::ArgumentFree: return "argument-free";
        case Kind::WithArguments: return "with arguments";
        case Kind::NeverEarly: return "waits the gap";
    }
    return "";
}

struct Utterance {
    std::string id, voice, room, phrase;
    Kind kind = Kind::NeverEarly;
    // Sample at which the last word ends, and the end of the last 10 ms piece at or above the
    // threshold: a cut before it leaves speech for another utterance.
    long speechEnd = 0, lastLoud = 0;
    // Per buffer of the utterance, from its first loud buffer.
    std::vector<bool> loud;
    std::vector<int> quiet;
    std::vector<Heard> heard;
    // How well the words heard fit the audio so far (SphinxEngine::fitSoFar); NaN without words.
    std::vector<double> fit;
    std::vector<std::string> words;
    std::string pauses;
    // Sample at which the first loud buffer begins.
    long start = 0;
};

std::vector<std::int16_t> readRaw(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                               (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    return samples;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);) parts.push_back(part);
    return parts;
}

// The default data directory's initially active commands, as the interpreter publishes them.
messaging::SpeechVocabulary defaultVocabulary(const settings::SettingsData& settings) {
    const bench::InitialCommands commands = bench::initialCommands(settings);
    return interpreter::buildVocabulary(commands.active, commands.allModes, settings, false);
}

// Durations that only name the class: 1 for a complete command, 2 for one that may go on.
constexpr recognizer::QuietToEnd classes{.complete = 1, .mayContinue = 2};

Heard heardOf(const std::string& words, const messaging::SpeechVocabulary& vocabulary) {
    const auto quiet = recognizer::quietToEnd(words, vocabulary, classes);
    if (!quiet) return Heard::Nothing;
    return *quiet == classes.complete ? Heard::Complete : Heard::MayContinue;
}

// Decodes one utterance as the program does and keeps, per buffer, what the cut depends on.
void observe(Utterance& utterance, const std::vector<std::int16_t>& samples, recognizer::SphinxEngine& engine,
             const messaging::SpeechVocabulary& vocabulary, std::int16_t threshold) {
    constexpr auto piece = static_cast<std::size_t>(microphone::quietPieceLength);
    for (std::size_t at = 0; at + piece <= samples.size(); at += piece) {
        if (static_cast<std::int16_t>(microphone::Segmenter::amplitude(std::span(samples.data() + at, piece))) >=
            threshold) {
            utterance.lastLoud = static_cast<long>(at + piece);
        }
    }
    int trailingQuiet = 0, quietBuffers = 0;
    bool speaking = false;
    for (std::size_t at = 0; at + bufferSamples <= samples.size(); at += bufferSamples) {
        const std::span buffer(samples.data() + at, bufferSamples);
        const bool loud = static_cast<std::int16_t>(microphone::Segmenter::amplitude(buffer)) >= threshold;
        const int quiet = microphone::Segmenter::quietAtEnd(buffer, threshold);
        trailingQuiet = quiet == microphone::bufferDuration ? trailingQuiet + quiet : quiet;
        if (!speaking && !loud) continue;
        if (!speaking) {
            speaking = true;
            utterance.start = static_cast<long>(at);
            // The pre-roll: the quiet buffers before speech go first, as the microphone sends them.
            const std::size_t preRoll = std::min<std::size_t>(at, gapMilliseconds / microphone::bufferDuration * bufferSamples);
            (void)engine.feed(std::span(samples.data() + at - preRoll, preRoll));
        }
        quietBuffers = loud ? 0 : quietBuffers + 1;
        utterance.loud.push_back(loud);
        utterance.quiet.push_back(trailingQuiet);
        (void)engine.feed(buffer);
        utterance.words.push_back(engine.wordsSoFar());
        utterance.fit.push_back(engine.fitSoFar().value_or(NAN));
        utterance.heard.push_back(heardOf(utterance.words.back(), vocabulary));
        if (quietBuffers * microphone::bufferDuration >= gapMilliseconds) break;
    }
    (void)engine.finish();
}

struct Cut {
    long sample = 0;
    bool early = false;
};

// The quiet asked for: the short durations when the words fit the audio at least this well, the
// long ones otherwise.
struct Rule {
    recognizer::QuietToEnd slow;
    recognizer::QuietToEnd fast;
    double minimumFit = INFINITY;
};

// The microphone's cut with these durations: a quiet buffer ends the utterance when the words heard
// up to the buffer before asked for no more quiet than there is now; the word on a buffer ends it
// at once when its own quiet end is long enough; otherwise the gap does.
Cut replay(const Utterance& utterance, const Rule& rule) {
    const auto needed = [&](std::size_t j) -> std::optional<int> {
        const recognizer::QuietToEnd& durations = utterance.fit[j] >= rule.minimumFit ? rule.fast : rule.slow;
        if (utterance.heard[j] == Heard::Complete) return durations.complete;
        if (utterance.heard[j] == Heard::MayContinue) return durations.mayContinue;
        return std::nullopt;
    };
    const std::size_t count = utterance.loud.size();
    for (std::size_t j = 0; j < count; ++j) {
        const long end = utterance.start + static_cast<long>((j + 1) * bufferSamples);
        const bool last = j + 1 == count;
        if (last && !utterance.loud[j]) return {end, false};
        if (!utterance.loud[j] && j > 0) {
            if (auto quiet = needed(j - 1); quiet && utterance.quiet[j] >= *quiet) return {end, true};
        }
        if (auto quiet = needed(j); quiet && utterance.quiet[j] >= *quiet) return {end, true};
    }
    return {utterance.start + static_cast<long>(count * bufferSamples), false};
}

double percentile(std::vector<double> values, double share) {
    if (values.empty()) return NAN;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5)];
}

struct Score {
    // Cut early before the last word began.
    int splits = 0;
    // Cut by the gap itself inside the phrase (a pause that, with the quiet ends of the words
    // around it, reached the gap): the same with any durations.
    int gapSplits = 0;
    int utterances = 0;
    std::map<Kind, std::vector<double>> delays;
    // Phrases split, once each.
    std::set<std::string> splitPhrases;
};

Score score(const std::vector<Utterance>& corpus, const Rule& rule, const std::string& voice, bool heldOut) {
    Score result;
    for (const Utterance& utterance : corpus) {
        if ((utterance.voice == voice) != heldOut) continue;
        ++result.utterances;
        const Cut cut = replay(utterance, rule);
        if (cut.sample < utterance.lastLoud) {
            ++(cut.early ? result.splits : result.gapSplits);
            if (cut.early) result.splitPhrases.insert(utterance.phrase);
            if (cut.early && std::getenv("VOXMERE_BENCH_DEBUG")) {
                const auto at = static_cast<std::size_t>((cut.sample - utterance.start) / bufferSamples) - 1;
                std::fprintf(stderr, "%s (pauses %s): cut after \"%s\" with %d ms quiet\n", utterance.id.c_str(),
                             utterance.pauses.c_str(), utterance.words[at].c_str(), utterance.quiet[at]);
            }
            continue;
        }
        result.delays[utterance.kind].push_back(1000.0 * static_cast<double>(cut.sample - utterance.speechEnd) / sampleRate);
    }
    return result;
}

std::string describe(const Score& score) {
    std::string text =
        fmt::format("{:3} false splits of {:3} ({:2} by the gap)", score.splits, score.utterances, score.gapSplits);
    for (Kind kind : {Kind::ArgumentFree, Kind::WithArguments, Kind::NeverEarly}) {
        const auto found = score.delays.find(kind);
        if (found == score.delays.end()) continue;
        text += fmt::format("  {} p50 {:4.0f} p90 {:4.0f} ms", kindName(kind), percentile(found->second, 0.5),
                            percentile(found->second, 0.9));
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path corpusDirectory = argc > 1 ? fs::path(argv[1]) : fs::current_path() / "speech-end-corpus";
    const auto threshold = static_cast<std::int16_t>(argc > 2 ? std::atoi(argv[2]) : 1000);
    if (!fs::exists(corpusDirectory / "index.tsv")) {
        std::fprintf(stderr, "writing the corpus to %s\n", corpusDirectory.c_str());
        const std::string command =
            fmt::format("'{}/scripts/speech-corpus' '{}'", VOXMERE_SOURCE_DIR, corpusDirectory.string());
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "scripts/speech-corpus failed (flite, espeak-ng and sox are needed)\n");
            return 1;
        }
    }
    const std::optional<settings::SettingsData> defaults = bench::readDataDirectory(VOXMERE_DATA_DIR);
    if (!defaults) {
        std::fprintf(stderr, "the default data directory could not be loaded\n");
        return 1;
    }
    const messaging::SpeechVocabulary vocabulary = defaultVocabulary(*defaults);
    auto files = recognizer::pocketsphinxFiles(defaults->PocketsphinxRecognizerConfig);
    if (!files) {
        std::fprintf(stderr, "no pocketsphinx model: %s\n", files.error().message().c_str());
        return 1;
    }
    auto engine = recognizer::SphinxEngine::load({.decoder = *files});
    if (!engine) {
        std::fprintf(stderr, "%s\n", engine.error().message().c_str());
        return 1;
    }
    (void)engine->setVocabulary(vocabulary);

    std::vector<Utterance> corpus;
    std::set<std::string> voices;
    std::ifstream index(corpusDirectory / "index.tsv");
    for (std::string line; std::getline(index, line);) {
        const auto fields = split(line, '\t');
        if (fields.size() < 7) continue;
        Utterance utterance{.id = fields[0], .voice = fields[1], .room = fields[2], .phrase = fields[3]};
        utterance.pauses = fields[4];
        utterance.speechEnd = std::stol(fields[5]);

        const Heard whole = heardOf(utterance.phrase, vocabulary);
        utterance.kind = whole == Heard::Complete      ? Kind::ArgumentFree
                         : whole == Heard::MayContinue ? Kind::WithArguments
                                                       : Kind::NeverEarly;
        observe(utterance, readRaw(corpusDirectory / (utterance.id + ".raw")), *engine, vocabulary, threshold);
        voices.insert(utterance.voice);
        corpus.push_back(std::move(utterance));
    }
    std::printf("%zu utterances, %zu voices, threshold %d\n\n", corpus.size(), voices.size(), threshold);

    std::vector<int> grid;
    for (int ms = 50; ms <= gapMilliseconds; ms += 50) grid.push_back(ms);
    const auto quietOnly = [](recognizer::QuietToEnd durations) {
        return Rule{.slow = durations, .fast = durations, .minimumFit = INFINITY};
    };
    const auto all = [&](const Rule& rule) { return score(corpus, rule, "", false); };
    std::printf("Quiet alone, all voices (complete / may continue, ms):\n");
    for (int complete : grid) {
        for (int mayContinue : grid) {
            if (mayContinue < complete) continue;
            const Score result = all(quietOnly({.complete = complete, .mayContinue = mayContinue}));
            std::string phrases;
            for (const std::string& phrase : result.splitPhrases) phrases += (phrases.empty() ? "" : ", ") + phrase;
            std::printf("%3d / %3d: %s%s%s\n", complete, mayContinue, describe(result).c_str(),
                        phrases.empty() ? "" : "  split: ", phrases.c_str());
        }
    }

    // Rules to choose from: quiet alone, and the shipped durations shortened where the words fit
    // the audio at least as well as one of the fits seen after a complete command.
    const recognizer::QuietToEnd shipped = recognizer::fittedQuietToEnd;
    std::vector<double> fits;
    for (const Utterance& utterance : corpus) {
        for (std::size_t j = 0; j < utterance.fit.size(); ++j) {
            if (utterance.heard[j] != Heard::Nothing && std::isfinite(utterance.fit[j])) fits.push_back(utterance.fit[j]);
        }
    }
    std::vector<double> fitLevels;
    for (int step = 0; step <= 20; ++step) fitLevels.push_back(percentile(fits, step / 20.0));
    std::vector<Rule> rules;
    for (int complete : grid) {
        for (int mayContinue : grid) {
            if (mayContinue < complete) continue;
            const recognizer::QuietToEnd durations{.complete = complete, .mayContinue = mayContinue};
            rules.push_back(quietOnly(durations));
            if (complete > shipped.complete || mayContinue > shipped.mayContinue) continue;
            for (double level : fitLevels) rules.push_back({.slow = shipped, .fast = durations, .minimumFit = level});
        }
    }
    const auto cost = [](const Score& result) {
        double sum = 0;
        for (const auto& [kind, delays] : result.delays) {
            if (kind != Kind::NeverEarly) sum += percentile(delays, 0.5);
        }
        return sum;
    };
    const auto name = [](const Rule& rule) {
        if (!std::isfinite(rule.minimumFit)) return fmt::format("{} / {}", rule.slow.complete, rule.slow.mayContinue);
        return fmt::format("{} / {} when the fit is at least {:.4f}, else {} / {}", rule.fast.complete,
                           rule.fast.mayContinue, rule.minimumFit, rule.slow.complete, rule.slow.mayContinue);
    };

    std::printf("\nWith the fit, all voices: the quickest rule per fit level with no false split\n");
    for (double level : fitLevels) {
        std::optional<Rule> best;
        double bestCost = 0;
        for (const Rule& rule : rules) {
            if (rule.minimumFit != level) continue;
            const Score result = all(rule);
            if (result.splits > 0) continue;
            if (!best || cost(result) < bestCost) best = rule, bestCost = cost(result);
        }
        if (best) std::printf("  %s: %s\n", name(*best).c_str(), describe(all(*best)).c_str());
    }

    std::printf("\nEach voice held out: fitted on the others (no false split, least p50 summed over the kinds)\n");
    for (const std::string& voice : voices) {
        for (bool withFit : {false, true}) {
            std::optional<Rule> best;
            double bestCost = 0;
            for (const Rule& rule : rules) {
                if (std::isfinite(rule.minimumFit) != withFit) continue;
                const Score fit = score(corpus, rule, voice, false);
                if (fit.splits > 0) continue;
                if (!best || cost(fit) < bestCost) best = rule, bestCost = cost(fit);
            }
            if (!best) {
                std::printf("held out %-13s no rule without false splits on the other voices\n", voice.c_str());
                continue;
            }
            std::printf("held out %-13s fitted %s\n    on it: %s\n", voice.c_str(), name(*best).c_str(),
                        describe(score(corpus, *best, voice, true)).c_str());
        }
    }
    std::printf("\nShipped %d / %d, all voices: %s\n", shipped.complete, shipped.mayContinue,
                describe(all(quietOnly(shipped))).c_str());
    for (const std::string& voice : voices) {
        std::printf("  %-13s %s\n", voice.c_str(), describe(score(corpus, quietOnly(shipped), voice, true)).c_str());
    }
    return 0;
}
