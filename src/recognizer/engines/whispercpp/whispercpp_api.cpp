/*
 * Wraps a whisper.cpp context so that it is freed with its owner. Load makes the context, SendData
 * runs a whole transcription on it and leaves the result inside, and Segments then copies the
 * texts out. Segments therefore belongs after a SendData that succeeded, and before the next one
 * replaces the result.
 */
#include "recognizer/engines/whispercpp/whispercpp_api.h"

#include <whisper.h>

namespace voxmere::whispercpp {
namespace {

// Greedy decoding into one segment; every other field keeps whisper.cpp's default.
whisper_full_params decodingParameters() {
    whisper_full_params parameters = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    parameters.single_segment = true;
    return parameters;
}

}  // namespace

void Context::Free::operator()(whisper_context* context) const { whisper_free(context); }

Result<Context> Context::Load(const std::string& modelPath) {
    whisper_context* context =
        whisper_init_from_file_with_params(modelPath.c_str(), whisper_context_default_params());
    // whisper.cpp gives no reason; 1 is the code this failure has always been reported with.
    if (context == nullptr) return Error("Failed to load whisper model: 1");
    // From here the unique_ptr owns the context and frees it through Free.
    return Context(context);
}

MaybeError Context::SendData(std::span<const float> samples) {
    // Blocks until the whole transcription is done; the samples need to stay valid only for this
    // call.
    if (const int result = whisper_full(context_.get(), decodingParameters(), samples.data(),
                                        static_cast<int>(samples.size()));
        result != 0) {
        return makeError("Failed to send data to whisper model: {}", result);
    }
    return std::nullopt;
}

std::vector<std::string> Context::Segments() const {
    const int count = whisper_full_n_segments(context_.get());
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(count));
    for (int segment = 0; segment < count; ++segment) {
        // Copied into a string, since the pointer refers to text that the context owns.
        texts.emplace_back(whisper_full_get_segment_text(context_.get(), segment));
    }
    return texts;
}

}  // namespace voxmere::whispercpp
