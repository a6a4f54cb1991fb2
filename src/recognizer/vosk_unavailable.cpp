// Built when the engine's library was not fetched before configuring.

#include "recognizer/backends.h"

namespace voxmere::recognizer {

std::unique_ptr<Recognizer> newVoskRecognizer() { return newUnavailableRecognizer("vosk"); }

}  // namespace voxmere::recognizer
