#pragma once
// A thin wrapper over the Vosk library: each type owns one native handle and frees it; strings
// and audio are passed to the library in place, and result texts are read from its own buffer.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "error/error.h"

struct VoskModel;
struct VoskSpkModel;
struct VoskRecognizer;

namespace voxmere::vosk {

// The library's own log level; -3 or lower silences even its error lines on stderr.
void SetLogLevel(int level);

class Model {
public:
    static voxmere::Result<Model> NewModel(const std::string& path);
    // The word's symbol number, or -1 when the model does not know it.
    int FindWord(const std::string& word) const;
    VoskModel* handle() const { return model_.get(); }

private:
    struct Free {
        void operator()(VoskModel* model) const;
    };
    explicit Model(VoskModel* model) : model_(model) {}

    std::unique_ptr<VoskModel, Free> model_;
};

class SpkModel {
public:
    // Takes over a speaker model made by the library.
    explicit SpkModel(VoskSpkModel* model) : spkModel_(model) {}
    VoskSpkModel* handle() const { return spkModel_.get(); }

private:
    struct Free {
        void operator()(VoskSpkModel* model) const;
    };

    std::unique_ptr<VoskSpkModel, Free> spkModel_;
};

// Holds a reference of its own on the model it was made with: the library counts them.
class Recognizer {
public:
    static voxmere::Result<Recognizer> NewRecognizer(const Model& model, double sampleRate);

    void SetSpkModel(const SpkModel& model);
    void SetMaxAlternatives(int maxAlternatives);
    void SetWords(int words);
    void SetPartialWords(int partialWords);
    // 16-bit little-endian samples; answers 1 when the library saw the end of speech.
    int AcceptWaveform(std::span<const std::uint8_t> bytes);
    // The result texts are JSON in the library's buffer, valid until the next call on this
    // recognizer.
    std::string_view Result();
    std::string_view PartialResult();
    // Flushes the pipeline and ends the library's utterance.
    std::string_view FinalResult();
    void Reset();

private:
    struct Free {
        void operator()(VoskRecognizer* recognizer) const;
    };
    explicit Recognizer(VoskRecognizer* rec) : rec_(rec) {}

    std::unique_ptr<VoskRecognizer, Free> rec_;
};

}  // namespace voxmere::vosk
