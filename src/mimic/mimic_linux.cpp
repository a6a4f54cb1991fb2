// The mimic endpoint on Linux: a Unix domain socket in a directory only this user can enter.

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "mimic/client_linux.h"
#include "mimic/mimic.h"

namespace voxmere::mimic {
namespace {

std::string directoryName() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        return std::string(runtime) + "/voxmere";
    }
    std::string user = std::to_string(getuid());
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_name) user = entry->pw_name;
    return "/tmp/voxmere-" + user;
}

std::string socketPath() { return directoryName() + "/mimic.sock"; }

// The directory must be ours, a real directory and closed to everyone else.
MaybeError makePrivateDirectory(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return makeError("could not create {}: {}", path, std::strerror(errno));
    }
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return makeError("could not inspect {}: {}", path, std::strerror(errno));
    if (!S_ISDIR(info.st_mode)) return makeError("{} is not a directory", path);
    if (info.st_uid != getuid()) return makeError("{} belongs to another user", path);
    if ((info.st_mode & 0077) != 0 && chmod(path.c_str(), 0700) != 0) {
        return makeError("could not restrict {}: {}", path, std::strerror(errno));
    }
    return std::nullopt;
}

MaybeError fillAddress(sockaddr_un& address, const std::string& path) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) return makeError("socket path too long: {}", path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return std::nullopt;
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

int millisecondsUntil(messaging::Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - messaging::Clock::now()).count();
    return static_cast<int>(std::max<decltype(left)>(left, 0));
}

// Whether the peer has closed both ways (a client that gave up). One that only ended its
// writing, as `nc -N` does after the request, still reads the answer.
bool peerGone(int fd) {
    pollfd entry{fd, 0, 0};
    return poll(&entry, 1, 0) > 0 && (entry.revents & (POLLHUP | POLLERR)) != 0;
}

// The server's one-line answer without its newline; empty when none came in time.
std::string readReply(int fd, messaging::Clock::time_point deadline) {
    std::string reply;
    char buffer[256];
    for (;;) {
        pollfd entry{fd, POLLIN, 0};
        const int ready = poll(&entry, 1, millisecondsUntil(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return {};
        const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return {};
        reply.append(buffer, static_cast<std::size_t>(got));
        if (const auto end = reply.find('\n'); end != std::string::npos) return reply.substr(0, end);
        if (reply.size() > 4096) return {};
    }
}

// One connected client, reading its request without ever blocking the others.
struct Client {
    int fd;
    messaging::Clock::time_point deadline;
    RequestReader request;
};

class UnixServer final : public Server {
public:
    UnixServer(int fd, int wakeFd, std::string path, messaging::Clock::duration clientDeadline)
        : fd_(fd), wakeFd_(wakeFd), path_(std::move(path)), clientDeadline_(clientDeadline) {}
    ~UnixServer() override {
        for (const Client& client : clients_) close(client.fd);
        close(fd_);
        close(wakeFd_);
        unlink(path_.c_str());
    }
    UnixServer(const UnixServer&) = delete;
    UnixServer& operator=(const UnixServer&) = delete;

    void wake() override { eventfd_write(wakeFd_, 1); }

    void serveFor(messaging::Clock::duration limit,
                  const std::function<std::string(const std::string&)>& handle) override {
        auto wakeAt = messaging::Clock::now() + limit;
        std::vector<pollfd> entries{{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        for (const Client& client : clients_) {
            entries.push_back({client.fd, POLLIN, 0});
            wakeAt = std::min(wakeAt, client.deadline);
        }
        if (poll(entries.data(), entries.size(), millisecondsUntil(wakeAt)) < 0) return;
        if (entries[1].revents & POLLIN) {
            eventfd_t count = 0;
            eventfd_read(wakeFd_, &count);
        }
        // Reading first, so that a client that finished its phrase in time is not cut off by
        // the deadline below.
        for (std::size_t i = 0; i < clients_.size(); ++i) {
            if (entries[i + 2].revents != 0) readFrom(clients_[i], handle);
        }
        const auto now = messaging::Clock::now();
        for (Client& client : clients_) {
            if (client.fd >= 0 && now >= client.deadline) answerAndLetGo(client, lateAnswer(clientDeadline_));
        }
        std::erase_if(clients_, [](const Client& client) { return client.fd < 0; });
        if (entries[0].revents & POLLIN) acceptAll();
    }

private:
    void acceptAll() {
        for (;;) {
            const int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (client < 0) return;
            if (clients_.size() >= MaxClients) {
                writeAll(client, "not delivered: too many clients at once\n");
                close(client);
                continue;
            }
            clients_.push_back({client, messaging::Clock::now() + clientDeadline_, {}});
        }
    }

    // Takes what arrived; once the request is whole, answers it and lets the client go.
    void readFrom(Client& client, const std::function<std::string(const std::string&)>& handle) {
        char buffer[1024];
        const ssize_t got = recv(client.fd, buffer, sizeof(buffer), 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
        if (got < 0) return letGo(client);
        // The client ended its writing before the phrase was whole; it may still read the answer.
        if (got == 0) return answerAndLetGo(client, "not delivered: the request ended before its phrase was whole");
        switch (client.request.add({buffer, static_cast<std::size_t>(got)})) {
            case RequestReader::Status::Incomplete: return;
            case RequestReader::Status::Bad: return answerAndLetGo(client, client.request.problem());
            case RequestReader::Status::Complete: break;
        }
        // A client that has gone does not wait for the answer, so its phrase does not run.
        if (peerGone(client.fd)) return letGo(client);
        answerAndLetGo(client, handle(client.request.phrase()));
    }

    static void answerAndLetGo(Client& client, const std::string& answer) {
        writeAll(client.fd, answer + "\n");
        letGo(client);
    }

    static void letGo(Client& client) {
        close(client.fd);
        client.fd = -1;
    }

    int fd_;
    // Written by wake, from any thread, to end a poll.
    int wakeFd_;
    std::string path_;
    messaging::Clock::duration clientDeadline_;
    std::vector<Client> clients_;
};

}  // namespace

std::string endpointName() { return socketPath(); }

Result<std::unique_ptr<Server>> openServer(messaging::Clock::duration clientDeadline) {
    if (MaybeError error = makePrivateDirectory(directoryName())) return *error;
    const std::string path = socketPath();
    sockaddr_un address{};
    if (MaybeError error = fillAddress(address, path)) return *error;

    // A socket left by a program that ended is replaced; one that answers belongs to a running one.
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode)) return makeError("{} exists and is no socket", path);
        const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool alive = probe >= 0 && connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        if (probe >= 0) close(probe);
        if (alive) return Error("another program is already listening");
        unlink(path.c_str());
    }

    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return makeError("could not create a socket: {}", std::strerror(errno));
    const mode_t previous = umask(0177);
    const int bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    umask(previous);
    if (bound != 0) {
        const int error = errno;
        close(fd);
        return makeError("could not bind {}: {}", path, std::strerror(error));
    }
    chmod(path.c_str(), 0600);
    if (listen(fd, 8) != 0) {
        const int error = errno;
        close(fd);
        unlink(path.c_str());
        return makeError("could not listen on {}: {}", path, std::strerror(error));
    }
    const int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        const int error = errno;
        close(fd);
        unlink(path.c_str());
        return makeError("could not create an event descriptor: {}", std::strerror(error));
    }
    return std::make_unique<UnixServer>(fd, wakeFd, path, clientDeadline);
}

Result<std::string> converse(int fd, const std::string& phrase, messaging::Clock::time_point deadline) {
    // A failed write is no answer yet: the program may have answered and closed first.
    const bool sent = writeAll(fd, encodeRequest(phrase));
    const std::string reply = readReply(fd, deadline);
    if (!reply.empty()) return reply;
    if (!sent) return Error("the program closed the connection");
    return Error("the program did not answer");
}

namespace {

// A socket descriptor, closed with its owner.
class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

Error notListening(const std::string& path, int error) {
    return makeError("{}{} ({})", NotListeningMessage, path, std::strerror(error));
}

// The directory or socket must be this user's, and no one else may enter the directory: then
// no one else can have put the socket there.
MaybeError checkOurs(const std::string& path, const struct stat& info) {
    if (info.st_uid != getuid()) return makeError("{} belongs to another user; the phrase was not sent", path);
    if (S_ISDIR(info.st_mode) && (info.st_mode & 0077) != 0) {
        return makeError("others may enter {} (mode {:o}); the phrase was not sent", path, info.st_mode & 0777);
    }
    return std::nullopt;
}

}  // namespace

// The phrase goes only to a program of this user: another user may have made the directory
// under /tmp first and listen there, waiting for it.
Result<std::string> sendPhrase(const std::string& phrase) {
    const std::string directory = directoryName();
    const std::string path = socketPath();
    struct stat info {};
    if (lstat(directory.c_str(), &info) != 0) return notListening(path, errno);
    if (!S_ISDIR(info.st_mode)) return makeError("{} is not a directory; the phrase was not sent", directory);
    if (MaybeError error = checkOurs(directory, info)) return *error;
    if (lstat(path.c_str(), &info) != 0) return notListening(path, errno);
    if (!S_ISSOCK(info.st_mode)) return makeError("{} is not a socket; the phrase was not sent", path);
    if (MaybeError error = checkOurs(path, info)) return *error;

    sockaddr_un address{};
    if (MaybeError error = fillAddress(address, path)) return *error;
    const Socket connection(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (connection.fd() < 0) return makeError("could not create a socket: {}", std::strerror(errno));
    if (connect(connection.fd(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        return notListening(path, errno);
    }
    ucred peer{};
    socklen_t length = sizeof(peer);
    if (getsockopt(connection.fd(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) {
        return makeError("could not learn who listens on {}: {}", path, std::strerror(errno));
    }
    if (peer.uid != getuid()) {
        return makeError("the program listening on {} runs as another user; the phrase was not sent", path);
    }
    return converse(connection.fd(), phrase, messaging::Clock::now() + ClientPatience);
}

}  // namespace voxmere::mimic
