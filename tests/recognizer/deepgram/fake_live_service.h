#pragma once
// A live-transcription service on 127.0.0.1 for tests: TLS with a certificate made at start,
// one WebSocket at a time, answers scripted by the test, and a record of what it received.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace voxmere::testing {

class FakeLiveService {
public:
    struct Frame {
        bool binary = false;
        std::string data;
    };
    struct Connection {
        // Path and query of the upgrade request.
        std::string target;
        std::string authorization;
        std::vector<Frame> frames;
    };
    struct Reply {
        // Text messages sent back, in order.
        std::vector<std::string> messages;
        // Then the service closes the socket (code 1011, as the service does on its own errors).
        bool close = false;
        // Then the service stops reading and answering, the closing handshake included, for this
        // long (or until it ends), and then drops the connection.
        std::chrono::milliseconds hold{0};
    };
    // Called on the service's thread for each frame, with the number of the connection (from 0).
    using Script = std::function<Reply(const Frame& frame, int connection)>;

    // Writes its certificate into directory.
    FakeLiveService(const std::filesystem::path& directory, Script script);
    ~FakeLiveService();
    FakeLiveService(const FakeLiveService&) = delete;
    FakeLiveService& operator=(const FakeLiveService&) = delete;

    // wss://127.0.0.1:<port>/v1/listen
    std::string url() const;
    // The PEM file that a client must trust.
    const std::filesystem::path& certificateFile() const;
    // Everything received so far.
    std::vector<Connection> connections() const;

    // From now on every upgrade request is answered with this status line (such as "401
    // Unauthorized") and a JSON body of unstated length, and the connection is held open until
    // the client closes it, as a service refusing a key may do.
    void refuseUpgrades(std::string statusLine);

    // From now on connections are accepted but their TLS handshake is never answered, as over a
    // network that has stopped carrying anything; each one is listed with an empty target.
    void stallHandshakes();

    // A wss address on 127.0.0.1 where nothing listens.
    static std::string refusingUrl();
    // Adds the file to OpenSSL's default trust roots in this process (SSL_CERT_FILE).
    static void trust(const std::filesystem::path& certificateFile);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace voxmere::testing
