// Built when PocketSphinx was not installed before configuring.

#include "recognizer/backends.h"
#include "settings/recognizer_names.h"

namespace voxmere::recognizer {

std::unique_ptr<Recognizer> newPocketsphinxRecognizer() {
    return newUnavailableRecognizer(
        std::string(settings::recognizerName(settings::RecognizerKind::Pocketsphinx)));
}

}  // namespace voxmere::recognizer
