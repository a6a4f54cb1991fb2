// Built when the engine's library was not fetched before configuring.

#include "recognizer/backends.h"
#include "settings/recognizer_names.h"

namespace voxmere::recognizer {

std::unique_ptr<Recognizer> newVoskRecognizer() {
    return newUnavailableRecognizer(std::string(settings::recognizerName(settings::RecognizerKind::Vosk)));
}

}  // namespace voxmere::recognizer
