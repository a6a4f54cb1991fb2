#pragma once
// The program's binding to whisper.cpp: a loaded model that frees itself and transcribes float
// samples in one greedy single-segment pass. One context serves one task at a time.

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "error/error.h"

struct whisper_context;

namespace voxmere::whispercpp {

class Context {
public:
    // Fails with "Failed to load whisper model: 1" when whisper.cpp cannot load the file.
    static Result<Context> Load(const std::string& modelPath);

    // Transcribes the samples (16 kHz mono, scaled to [-1, 1)), read in place; fails with
    // "Failed to send data to whisper model: %d" and whisper.cpp's code.
    MaybeError SendData(std::span<const float> samples);
    // The text of each segment of the last transcription, in order.
    std::vector<std::string> Segments() const;

private:
    struct Free {
        void operator()(whisper_context* context) const;
    };
    explicit Context(whisper_context* context) : context_(context) {}

    std::unique_ptr<whisper_context, Free> context_;
};

}  // namespace voxmere::whispercpp
