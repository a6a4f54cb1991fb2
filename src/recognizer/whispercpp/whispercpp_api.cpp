/*
 * Forwards to the global C functions of the same names and turns their answers into the program's
 * types: a nonzero code becomes an error, a null text an empty string.
 */
#include "recognizer/whispercpp/whispercpp_api.h"

#include <cstdlib>
#include <cstring>

#include "recognizer/whispercpp/native.h"

namespace voxmere::whispercpp {

MaybeError Load(const std::string& modelPath) {
    // The native side takes the copy over and frees it.
    char* path = static_cast<char*>(std::malloc(modelPath.size() + 1));
    std::memcpy(path, modelPath.c_str(), modelPath.size() + 1);
    // The leading :: is needed: a plain Load would name this namespace's own function.
    if (const int result = ::Load(path); result != 0) {
        return makeError("Failed to load whisper model: {}", result);
    }
    return std::nullopt;
}

MaybeError SendData(std::span<const float> samples) {
    if (const int result = ::SendData(samples.data(), static_cast<int>(samples.size()));
        result != 0) {
        return makeError("Failed to send data to whisper model: {}", result);
    }
    return std::nullopt;
}

std::string GetTranscript() {
    const char* text = ::GetTranscript();
    // Copied at once, because the native buffer is overwritten by a later transcript.
    return text ? std::string(text) : std::string();
}

}  // namespace voxmere::whispercpp
