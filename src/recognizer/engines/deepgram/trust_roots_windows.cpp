#include "recognizer/engines/deepgram/trust_roots.h"

#include <windows.h>
#include <wincrypt.h>

#include <openssl/x509.h>

namespace voxmere::recognizer::deepgram {

// OpenSSL knows no certificate store on Windows (its default locations are empty folders of the
// build machine): the system's trusted roots are copied from the "ROOT" store. The environment's
// file or folder still counts, as everywhere.
void trustSystemRoots(SSL_CTX* context) {
    SSL_CTX_set_default_verify_paths(context);
    HCERTSTORE store = CertOpenSystemStoreW(0, L"ROOT");
    if (!store) return;
    X509_STORE* trusted = SSL_CTX_get_cert_store(context);
    for (PCCERT_CONTEXT entry = CertEnumCertificatesInStore(store, nullptr); entry;
         entry = CertEnumCertificatesInStore(store, entry)) {
        const unsigned char* encoded = entry->pbCertEncoded;
        X509* certificate = d2i_X509(nullptr, &encoded, static_cast<long>(entry->cbCertEncoded));
        if (!certificate) continue;
        X509_STORE_add_cert(trusted, certificate);  // a duplicate is refused harmlessly
        X509_free(certificate);
    }
    CertCloseStore(store, 0);
}

}  // namespace voxmere::recognizer::deepgram
