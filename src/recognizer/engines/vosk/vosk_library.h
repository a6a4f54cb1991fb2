/*
 * Declares the C functions that the wrapper calls to create, feed, read and free models and
 * recognizers. The structs stay incomplete here, so callers can only hand their pointers back and
 * must release them through the matching free function, not delete.
 */
#pragma once
// The Vosk library ships without a header: these are the calls we use from its published
// interface, declared once.

struct VoskModel;
struct VoskSpkModel;
struct VoskRecognizer;

extern "C" {
// C linkage leaves parameter types out of the symbol names, so a declaration that differs from the
// library's would still link and then pass its arguments wrongly.
VoskModel* vosk_model_new(const char* model_path);
void vosk_model_free(VoskModel* model);
int vosk_model_find_word(VoskModel* model, const char* word);
void vosk_spk_model_free(VoskSpkModel* model);
VoskRecognizer* vosk_recognizer_new(VoskModel* model, float sample_rate);
void vosk_recognizer_set_spk_model(VoskRecognizer* recognizer, VoskSpkModel* spk_model);
void vosk_recognizer_set_max_alternatives(VoskRecognizer* recognizer, int max_alternatives);
void vosk_recognizer_set_words(VoskRecognizer* recognizer, int words);
void vosk_recognizer_set_partial_words(VoskRecognizer* recognizer, int partial_words);
int vosk_recognizer_accept_waveform(VoskRecognizer* recognizer, const char* data, int length);
const char* vosk_recognizer_result(VoskRecognizer* recognizer);
const char* vosk_recognizer_partial_result(VoskRecognizer* recognizer);
const char* vosk_recognizer_final_result(VoskRecognizer* recognizer);
void vosk_recognizer_reset(VoskRecognizer* recognizer);
void vosk_recognizer_free(VoskRecognizer* recognizer);
void vosk_set_log_level(int log_level);
}
