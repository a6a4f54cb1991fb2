#pragma once
// The certificates a secure connection trusts: those the system trusts, and the file or folder
// named by SSL_CERT_FILE or SSL_CERT_DIR. One implementation file per system.

#include <openssl/ssl.h>

namespace voxmere::recognizer::deepgram {

void trustSystemRoots(SSL_CTX* context);

}  // namespace voxmere::recognizer::deepgram
