// Built when the engine's library was not fetched before configuring.

#include "recognizer/backends.h"
#include "settings/recognizer_names.h"

namespace voxmere::recognizer {

std::unique_ptr<Recognizer> newWhisperCppRecognizer() {
    return newUnavailableRecognizer(std::string(settings::recognizerName(settings::RecognizerKind::WhisperCpp)));
}

}  // namespace voxmere::recognizer
