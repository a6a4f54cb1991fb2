/*
 * Keeps one whisper.cpp context, its parameters and the last transcript in variables that the
 * three calls share. Load has to succeed before SendData, and GetTranscript then reads the
 * segments which that run left in the context. Nothing here locks, so the calls must not overlap.
 */
#include "recognizer/whispercpp/native.h"

#include <whisper.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

whisper_context* context = nullptr;
whisper_full_params wparams;
std::string output;

}  // namespace

extern "C" int Load(char* modelPath) {
    const whisper_context_params contextParams = whisper_context_default_params();
    context = whisper_init_from_file_with_params(modelPath, contextParams);
    if (context == nullptr) {
        // The path belongs to this function, so the failure exit frees it too.
        std::free(modelPath);
        return 1;
    }
    wparams = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    wparams.single_segment = true;
    std::free(modelPath);
    return 0;
}

extern "C" int SendData(const float* samples, int count) {
    return whisper_full(context, wparams, samples, count);
}

extern "C" const char* GetTranscript() {
    const int segments = whisper_full_n_segments(context);
    if (segments == 1) {
        output = whisper_full_get_segment_text(context, 0);
        std::printf("Whisper: transcript: \"%s\"\n", output.c_str());
        std::fflush(stdout);
        return output.c_str();
    }
    std::printf("Whisper: received %d segments\n", segments);
    std::fflush(stdout);
    return nullptr;
}
