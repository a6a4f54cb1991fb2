/*
 * Runs a blocking TLS WebSocket server on one background thread that takes connections one after
 * another, so a second client waits until the first is finished. A normal connection passes
 * through the TLS handshake, the HTTP upgrade and a read loop, where a frame is recorded first and
 * then handed to the script for its reply. The test's thread reads that record and sets the
 * refusal and stall switches under one mutex. The server thread starts last in the constructor and
 * is joined in the destructor, so a client that stays connected can keep the destructor waiting.
 */
#include "recognizer/deepgram/fake_live_service.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace voxmere::testing {

namespace beast = boost::beast;
namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;

namespace {

// Lets the writer fill a memory BIO and copies the text out, because the bytes behind
// BIO_get_mem_data belong to the BIO and vanish when it is freed on return. OpenSSL's PEM writers
// return 1 on success, and other results throw.
std::string pemOf(const std::function<int(BIO*)>& write) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (write(bio.get()) != 1) throw std::runtime_error("could not write PEM");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

void addExtension(X509* certificate, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate is passed as both issuer and subject because it signs itself.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (extension == nullptr) throw std::runtime_error("could not make a certificate extension");
    // X509_add_ext stores a copy, so the extension made here still has to be freed; -1 appends it.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// A self-signed certificate for 127.0.0.1 and its key, both as PEM.
std::pair<std::string, std::string> makeCertificate() {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> certificate(X509_new(), &X509_free);
    if (!key || !certificate) throw std::runtime_error("could not make a test certificate");
    X509* cert = certificate.get();
    // X.509 versions count from zero, so 2 means version 3, the first that may carry extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Starting the validity an hour in the past tolerates a small clock difference.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key.get());
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    // The issuer is copied from the subject, so the subject's name has to be complete by now.
    X509_set_issuer_name(cert, name);
    // The URL holds an IP address, and OpenSSL matches that against the IP entries here, not
    // against the common name.
    addExtension(cert, NID_subject_alt_name, "IP:127.0.0.1");
    addExtension(cert, NID_basic_constraints, "critical,CA:TRUE");
    // The signature covers the fields and extensions set above, so nothing may be changed after
    // it.
    if (X509_sign(cert, key.get(), EVP_sha256()) == 0) throw std::runtime_error("could not sign the certificate");
    return {pemOf([cert](BIO* bio) { return PEM_write_bio_X509(bio, cert); }),
            pemOf([&key](BIO* bio) {
                return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
            })};
}

}  // namespace

// What the two threads share. The mutex guards received, refusal and stall, and stopping is
// atomic; script, port and certificateFile are set before the thread starts and stay unchanged, so
// they are read without the lock.
struct FakeLiveService::State {
    State(const std::filesystem::path& directory, Script answer) : script(std::move(answer)) {
        const auto [certificatePem, keyPem] = makeCertificate();
        tls.use_certificate_chain(net::buffer(certificatePem));
        tls.use_private_key(net::buffer(keyPem), ssl::context::pem);
        certificateFile = directory / "fake-service-certificate.pem";
        // Only the certificate reaches the disk. The temporary stream closes at the end of this
        // statement, so the file is complete before a test can ask for its path.
        std::ofstream(certificateFile, std::ios::binary) << certificatePem;
        acceptor.open(tcp::v4());
        // Port 0 lets the system choose a free port, which is read back below for url().
        acceptor.bind(tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
        acceptor.listen();
        port = acceptor.local_endpoint().port();
        // Last, because the thread uses the listening acceptor, the TLS context and the script at
        // once. If an earlier step throws, there is no thread to join.
        server = std::thread([this] { acceptConnections(); });
    }

    ~State() {
        // Set before the knock, so that the accept it wakes finds the flag and ends the loop
        // instead of serving the knock.
        stopping = true;
        // Wakes the blocking accept.
        net::io_context wake;
        tcp::socket knock(wake);
        beast::error_code ignored;
        knock.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port), ignored);
        server.join();
    }

    void acceptConnections() {
        // Counts accepted connections, including those that fail before they are recorded. If
        // connection 0 breaks off in the TLS handshake, the next one is number 1 for the script
        // but sits at index 0 of received.
        for (int number = 0;; ++number) {
            tcp::socket socket(io);
            beast::error_code error;
            acceptor.accept(socket, error);
            if (stopping || error) return;
            serve(std::move(socket), number);
        }
    }

    void serve(tcp::socket socket, int number) {
        beast::error_code error;
        // Answers go out at once, as a real service's do.
        socket.set_option(tcp::no_delay(true), error);
        if (stalling()) {
            {
                std::lock_guard lock(mutex);
                received.push_back(Connection{});
            }
            // Held until the client gives up on it.
            char ignored[512];
            while (!error) socket.read_some(net::buffer(ignored), error);
            return;
        }
        websocket::stream<beast::ssl_stream<tcp::socket>> stream(std::move(socket), tls);
        stream.next_layer().handshake(ssl::stream_base::server, error);
        if (error) return;
        beast::flat_buffer buffer;
        beast::http::request<beast::http::string_body> upgrade;
        // Read by hand rather than by the WebSocket stream, so that the target and the
        // authorization header are recorded even when the upgrade is then refused.
        beast::http::read(stream.next_layer(), buffer, upgrade, error);
        if (error) return;
        {
            std::lock_guard lock(mutex);
            received.push_back(Connection{.target = std::string(upgrade.target()),
                                          .authorization = std::string(upgrade[beast::http::field::authorization])});
        }
        if (const std::string refusal = refusalStatus(); !refusal.empty()) {
            const std::string answer = "HTTP/1.1 " + refusal +
                                       "\r\nContent-Type: application/json\r\n\r\n"
                                       R"({"err_code":"INVALID_AUTH","err_msg":"Invalid credentials."})";
            net::write(stream.next_layer(), net::buffer(answer), error);
            // Held until the client gives up on it.
            while (!error) stream.next_layer().read_some(net::buffer(buffer.prepare(512)), error);
            return;
        }
        // Takes the request parsed above, since its bytes have already left the connection.
        stream.accept(upgrade, error);
        if (error) return;
        for (;;) {
            beast::flat_buffer message;
            stream.read(message, error);
            // A client's ordinary close also arrives as an error, so this is the usual end of a
            // connection.
            if (error) return;
            Frame frame{.binary = stream.got_binary(), .data = beast::buffers_to_string(message.data())};
            {
                std::lock_guard lock(mutex);
                // The last entry is this connection's, as no other is served meanwhile. Recording
                // comes before the reply, so a test that has seen the reply also finds the frame.
                received.back().frames.push_back(frame);
            }
            // Called without the lock, so a script may itself call connections() or
            // refuseUpgrades() without a deadlock.
            const Reply reply = script(frame, number);
            for (const std::string& text : reply.messages) {
                stream.text(true);
                stream.write(net::buffer(text), error);
                if (error) return;
            }
            // Close wins over hold: a reply that asks for both never reaches the wait below.
            if (reply.close) {
                stream.close(websocket::close_code::internal_error, error);
                return;
            }
            if (reply.hold.count() > 0) {
                const auto resumeAt = std::chrono::steady_clock::now() + reply.hold;
                // Sleeps in short steps so that the destructor is not kept for the whole hold.
                while (!stopping && std::chrono::steady_clock::now() < resumeAt) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                return;
            }
        }
    }

    std::string refusalStatus() {
        std::lock_guard lock(mutex);
        return refusal;
    }

    bool stalling() {
        std::lock_guard lock(mutex);
        return stall;
    }

    Script script;
    std::string refusal;
    bool stall = false;
    net::io_context io;
    ssl::context tls{ssl::context::tls_server};
    tcp::acceptor acceptor{io};
    unsigned short port = 0;
    std::filesystem::path certificateFile;
    std::atomic<bool> stopping{false};
    mutable std::mutex mutex;
    std::vector<Connection> received;
    std::thread server;
};

FakeLiveService::FakeLiveService(const std::filesystem::path& directory, Script script)
    : state_(std::make_unique<State>(directory, std::move(script))) {}

FakeLiveService::~FakeLiveService() = default;

std::string FakeLiveService::url() const { return "wss://127.0.0.1:" + std::to_string(state_->port) + "/v1/listen"; }

const std::filesystem::path& FakeLiveService::certificateFile() const { return state_->certificateFile; }

// Returns a copy, which stays steady while the server thread goes on recording.
std::vector<FakeLiveService::Connection> FakeLiveService::connections() const {
    std::lock_guard lock(state_->mutex);
    return state_->received;
}

// An empty status line lets upgrades through again.
void FakeLiveService::refuseUpgrades(std::string statusLine) {
    std::lock_guard lock(state_->mutex);
    state_->refusal = std::move(statusLine);
}

void FakeLiveService::stallHandshakes() {
    std::lock_guard lock(state_->mutex);
    state_->stall = true;
}

std::string FakeLiveService::refusingUrl() {
    net::io_context io;
    tcp::acceptor probe(io, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
    const unsigned short port = probe.local_endpoint().port();
    // Closing the probe leaves a port that was free a moment ago, so connecting to it is refused
    // as long as nobody else takes it.
    probe.close();
    return "wss://127.0.0.1:" + std::to_string(port) + "/v1/listen";
}

void FakeLiveService::trust(const std::filesystem::path& certificateFile) {
    // putenv keeps the text itself, so every one must live on.
    static std::deque<std::string> settings;
    // A deque does not move its elements when it grows at the end, so pointers given to putenv
    // earlier stay valid.
    settings.push_back("SSL_CERT_FILE=" + certificateFile.string());
    putenv(settings.back().data());
}

}  // namespace voxmere::testing
