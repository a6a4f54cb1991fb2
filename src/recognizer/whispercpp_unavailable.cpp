// Built when the engine's library was not fetched before configuring.

#include "recognizer/backends.h"

namespace voxmere::recognizer {

std::unique_ptr<Recognizer> newWhisperCppRecognizer() { return newUnavailableRecognizer("whispercpp"); }

}  // namespace voxmere::recognizer
