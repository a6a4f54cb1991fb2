#pragma once
// Live transcription by the Deepgram service over one secure WebSocket
// (deepgramRecognizerConfig).

#include <memory>

#include "recognizer/recognizer.h"

namespace voxmere::recognizer {

std::unique_ptr<Recognizer> newDeepgramRecognizer();

}  // namespace voxmere::recognizer
