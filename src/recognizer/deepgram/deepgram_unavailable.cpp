// Built when OpenSSL or Boost.Beast was missing at configure time: the settings refuse the name.

#include "recognizer/backends.h"

namespace voxmere::recognizer {

const BackendFactory createDeepgramRecognizer = nullptr;

}  // namespace voxmere::recognizer
