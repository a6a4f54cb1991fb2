/*
 * Forwards each wrapper method to one C function of the library, passing the native handle its
 * object owns. NewModel and NewRecognizer turn a null handle into an error before wrapping it, so
 * the other methods use theirs unchecked and must not be called on a moved-from object. A
 * recognizer is made from a model, takes audio through AcceptWaveform and gives its text through
 * the three result methods.
 */
#include "recognizer/engines/vosk/vosk_api.h"

#include "recognizer/engines/vosk/vosk_library.h"

namespace voxmere::vosk {
namespace {

// Building a string_view from a null pointer is undefined behaviour, so null becomes an empty
// view.
std::string_view textOf(const char* text) { return text ? std::string_view(text) : std::string_view(); }

}  // namespace

void SetLogLevel(int level) { vosk_set_log_level(level); }

// unique_ptr skips this for a null handle, so a moved-from Model frees nothing.
void Model::Free::operator()(VoskModel* model) const { vosk_model_free(model); }

voxmere::Result<Model> Model::NewModel(const std::string& path) {
    VoskModel* model = vosk_model_new(path.c_str());
    if (model == nullptr) return makeError("vosk: cannot load model from {}", path);
    return Model(model);
}

int Model::FindWord(const std::string& word) const {
    return vosk_model_find_word(model_.get(), word.c_str());
}

void SpkModel::Free::operator()(VoskSpkModel* model) const { vosk_spk_model_free(model); }

void Recognizer::Free::operator()(VoskRecognizer* recognizer) const {
    vosk_recognizer_free(recognizer);
}

voxmere::Result<Recognizer> Recognizer::NewRecognizer(const Model& model, double sampleRate) {
    // The library takes a float, which holds whole rates such as 16000 exactly.
    VoskRecognizer* rec = vosk_recognizer_new(model.handle(), static_cast<float>(sampleRate));
    if (rec == nullptr) return Error("vosk: cannot create recognizer");
    return Recognizer(rec);
}

void Recognizer::SetSpkModel(const SpkModel& model) {
    vosk_recognizer_set_spk_model(rec_.get(), model.handle());
}
void Recognizer::SetMaxAlternatives(int maxAlternatives) {
    vosk_recognizer_set_max_alternatives(rec_.get(), maxAlternatives);
}
void Recognizer::SetWords(int words) { vosk_recognizer_set_words(rec_.get(), words); }
void Recognizer::SetPartialWords(int partialWords) {
    vosk_recognizer_set_partial_words(rec_.get(), partialWords);
}

int Recognizer::AcceptWaveform(std::span<const std::uint8_t> bytes) {
    // The length counts bytes, not samples: 1600 samples go in as 3200.
    return vosk_recognizer_accept_waveform(rec_.get(), reinterpret_cast<const char*>(bytes.data()),
                                           static_cast<int>(bytes.size()));
}

std::string_view Recognizer::Result() { return textOf(vosk_recognizer_result(rec_.get())); }
std::string_view Recognizer::PartialResult() {
    return textOf(vosk_recognizer_partial_result(rec_.get()));
}
std::string_view Recognizer::FinalResult() {
    return textOf(vosk_recognizer_final_result(rec_.get()));
}
void Recognizer::Reset() { vosk_recognizer_reset(rec_.get()); }

}  // namespace voxmere::vosk
