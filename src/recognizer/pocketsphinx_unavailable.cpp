// Built when the engine was missing at configure time: the settings refuse its name.

#include "recognizer/backends.h"

namespace voxmere::recognizer {

const BackendFactory createPocketsphinxRecognizer = nullptr;

}  // namespace voxmere::recognizer
