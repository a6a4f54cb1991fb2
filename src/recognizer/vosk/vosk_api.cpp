/*
 * Wraps the Vosk C calls in classes that each hold one native handle and free it in their
 * destructor. A Model comes first, since a Recognizer is created from its handle; both factories
 * turn a null handle into an Error, so an object they give out has a real one. Strings and audio
 * go in as malloc copies that live for one call, and result texts come out as std::string.
 */
#include "recognizer/vosk/vosk_api.h"

#include <cstdlib>
#include <cstring>

// The library ships without a header; these are the calls we use from its published interface.
extern "C" {
::VoskModel* vosk_model_new(const char* model_path);
void vosk_model_free(::VoskModel* model);
int vosk_model_find_word(::VoskModel* model, const char* word);
void vosk_spk_model_free(::VoskSpkModel* model);
::VoskRecognizer* vosk_recognizer_new(::VoskModel* model, float sample_rate);
void vosk_recognizer_set_spk_model(::VoskRecognizer* recognizer, ::VoskSpkModel* spk_model);
void vosk_recognizer_set_max_alternatives(::VoskRecognizer* recognizer, int max_alternatives);
void vosk_recognizer_set_words(::VoskRecognizer* recognizer, int words);
void vosk_recognizer_set_partial_words(::VoskRecognizer* recognizer, int partial_words);
int vosk_recognizer_accept_waveform(::VoskRecognizer* recognizer, const char* data, int length);
const char* vosk_recognizer_result(::VoskRecognizer* recognizer);
const char* vosk_recognizer_partial_result(::VoskRecognizer* recognizer);
const char* vosk_recognizer_final_result(::VoskRecognizer* recognizer);
void vosk_recognizer_reset(::VoskRecognizer* recognizer);
void vosk_recognizer_free(::VoskRecognizer* recognizer);
void vosk_set_log_level(int log_level);
}

namespace voxmere::vosk {
namespace {

// A zero-terminated copy in memory allocated for one library call.
struct CString {
    // The extra byte holds the terminator, which c_str() supplies: "abc" takes 4 bytes.
    explicit CString(const std::string& text)
        : data(static_cast<char*>(std::malloc(text.size() + 1))) {
        std::memcpy(data, text.c_str(), text.size() + 1);
    }
    ~CString() { std::free(data); }
    // A copied object would free the same block a second time.
    CString(const CString&) = delete;
    CString& operator=(const CString&) = delete;
    char* data;
};

// The caller gets its own string, independent of the library's memory; a null answer becomes an
// empty string.
std::string copyOut(const char* text) { return text ? std::string(text) : std::string(); }

}  // namespace

void SetLogLevel(int level) { vosk_set_log_level(level); }

std::variant<std::unique_ptr<Model>, Error> Model::NewModel(const std::string& path) {
    CString cPath(path);
    ::VoskModel* model = vosk_model_new(cPath.data);
    if (model == nullptr) return makeError("vosk: cannot load model from {}", path);
    // The constructor is private, which rules out std::make_unique here.
    return std::unique_ptr<Model>(new Model(model));
}

Model::~Model() { vosk_model_free(model_); }

int Model::FindWord(const std::string& word) {
    CString cWord(word);
    return vosk_model_find_word(model_, cWord.data);
}

SpkModel::~SpkModel() {
    // The public constructor accepts a null handle as well, unlike the factories of the other two
    // classes.
    if (spkModel_) vosk_spk_model_free(spkModel_);
}

std::variant<std::unique_ptr<Recognizer>, Error> Recognizer::NewRecognizer(Model& model,
                                                                          double sampleRate) {
    ::VoskRecognizer* rec =
        vosk_recognizer_new(model.handle(), static_cast<float>(sampleRate));
    if (rec == nullptr) return Error("vosk: cannot create recognizer");
    return std::unique_ptr<Recognizer>(new Recognizer(rec));
}

Recognizer::~Recognizer() { vosk_recognizer_free(rec_); }

void Recognizer::SetSpkModel(SpkModel& model) {
    vosk_recognizer_set_spk_model(rec_, model.handle());
}
void Recognizer::SetMaxAlternatives(int maxAlternatives) {
    vosk_recognizer_set_max_alternatives(rec_, maxAlternatives);
}
void Recognizer::SetWords(int words) { vosk_recognizer_set_words(rec_, words); }
void Recognizer::SetPartialWords(int partialWords) {
    vosk_recognizer_set_partial_words(rec_, partialWords);
}

// The length passed on counts bytes, not samples: two 16-bit samples make 4. The library's answer
// is returned unchanged.
int Recognizer::AcceptWaveform(std::span<const std::uint8_t> bytes) {
    // malloc(0) may answer null, so an empty span still gets one byte and the library a real
    // pointer, with length 0.
    char* copy = static_cast<char*>(std::malloc(bytes.size() ? bytes.size() : 1));
    // An empty span may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
    const int result =
        vosk_recognizer_accept_waveform(rec_, copy, static_cast<int>(bytes.size()));
    std::free(copy);
    return result;
}

// This and the next two calls pass on the library's JSON text unparsed; picking out the words is
// left to the caller.
std::string Recognizer::Result() { return copyOut(vosk_recognizer_result(rec_)); }
std::string Recognizer::PartialResult() { return copyOut(vosk_recognizer_partial_result(rec_)); }
std::string Recognizer::FinalResult() { return copyOut(vosk_recognizer_final_result(rec_)); }
void Recognizer::Reset() { vosk_recognizer_reset(rec_); }

}  // namespace voxmere::vosk
