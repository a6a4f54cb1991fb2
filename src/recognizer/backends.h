#pragma once
// The back ends' constructors; each is null when this build lacks the engine.

#include "recognizer/registry.h"

namespace voxmere::recognizer {

// Offline recognition with a Vosk model directory (voskRecognizerConfig.model).
extern const BackendFactory createVoskRecognizer;
// Offline transcription with a whisper.cpp model file (whisperCppRecognizerConfig.model).
extern const BackendFactory createWhisperCppRecognizer;
// Offline recognition with PocketSphinx against a grammar of the active commands
// (pocketsphinxRecognizerConfig).
extern const BackendFactory createPocketsphinxRecognizer;
// Google Speech V1 streaming recognition over gRPC (googleV1RecognizerConfig).
extern const BackendFactory createGoogleV1Recognizer;
// Google Speech V2 over gRPC against a recognizer resource in the user's project
// (googleV2RecognizerConfig).
extern const BackendFactory createGoogleV2Recognizer;
// Live transcription by the Deepgram service over one secure WebSocket (deepgramRecognizerConfig).
extern const BackendFactory createDeepgramRecognizer;

}  // namespace voxmere::recognizer
