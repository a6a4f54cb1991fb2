#pragma once
// The back ends built into this program.

#include <memory>
#include <string>

#include "recognizer/recognizer.h"

namespace voxmere::recognizer {

// Offline recognition with a Vosk model directory (voskRecognizerConfig.model).
std::unique_ptr<Recognizer> newVoskRecognizer();
// Offline transcription with a whisper.cpp model file (whisperCppRecognizerConfig.model).
std::unique_ptr<Recognizer> newWhisperCppRecognizer();
// Offline recognition with PocketSphinx against a grammar of the active commands
// (pocketsphinxRecognizerConfig).
std::unique_ptr<Recognizer> newPocketsphinxRecognizer();
// A back end whose task reports that the named recognizer is missing from this build (a fatal
// error) and waits for the quit signal.
std::unique_ptr<Recognizer> newUnavailableRecognizer(const std::string& name);

}  // namespace voxmere::recognizer
