// Built without gRPC or the fetched Speech protos, and on Windows: the settings refuse the names.

#include "recognizer/backends.h"

namespace voxmere::recognizer {

const BackendFactory createGoogleV1Recognizer = nullptr;
const BackendFactory createGoogleV2Recognizer = nullptr;

}  // namespace voxmere::recognizer
