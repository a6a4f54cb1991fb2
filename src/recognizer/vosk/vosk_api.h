#pragma once
// A thin wrapper over the Vosk library: owns its native handles and copies strings and audio
// between our memory and memory allocated for each call.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <variant>

#include "error/error.h"

struct VoskModel;
struct VoskSpkModel;
struct VoskRecognizer;

namespace voxmere::vosk {

// The library's own log level; -3 or lower silences even its error lines on stderr.
void SetLogLevel(int level);

class Model {
public:
    static std::variant<std::unique_ptr<Model>, Error> NewModel(const std::string& path);
    ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;
    // The word's symbol number, or -1 when the model does not know it.
    int FindWord(const std::string& word);
    ::VoskModel* handle() const { return model_; }

private:
    explicit Model(::VoskModel* model) : model_(model) {}
    ::VoskModel* model_;
};

class SpkModel {
public:
    explicit SpkModel(::VoskSpkModel* model) : spkModel_(model) {}
    ~SpkModel();
    SpkModel(const SpkModel&) = delete;
    SpkModel& operator=(const SpkModel&) = delete;
    ::VoskSpkModel* handle() const { return spkModel_; }

private:
    ::VoskSpkModel* spkModel_;
};

class Recognizer {
public:
    static std::variant<std::unique_ptr<Recognizer>, Error> NewRecognizer(Model& model,
                                                                          double sampleRate);
    ~Recognizer();
    Recognizer(const Recognizer&) = delete;
    Recognizer& operator=(const Recognizer&) = delete;

    void SetSpkModel(SpkModel& model);
    void SetMaxAlternatives(int maxAlternatives);
    void SetWords(int words);
    void SetPartialWords(int partialWords);
    // 16-bit little-endian samples; answers 1 when the library saw the end of speech.
    int AcceptWaveform(std::span<const std::uint8_t> bytes);
    std::string Result();
    std::string PartialResult();
    // Flushes the pipeline and ends the library's utterance.
    std::string FinalResult();
    void Reset();

private:
    explicit Recognizer(::VoskRecognizer* rec) : rec_(rec) {}
    ::VoskRecognizer* rec_;
};

}  // namespace voxmere::vosk
