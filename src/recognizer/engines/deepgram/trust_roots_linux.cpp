#include "recognizer/engines/deepgram/trust_roots.h"

namespace voxmere::recognizer::deepgram {

// OpenSSL's own default locations are where the system keeps its trusted certificates.
void trustSystemRoots(SSL_CTX* context) { SSL_CTX_set_default_verify_paths(context); }

}  // namespace voxmere::recognizer::deepgram
