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

// Whether the peer has closed its side (a client that gave up, or one that never waits).
bool peerHungUp(int fd) {
    pollfd entry{fd, POLLRDHUP, 0};
    return poll(&entry, 1, 0) > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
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
    UnixServer(int fd, int wakeFd, std::string path) : fd_(fd), wakeFd_(wakeFd), path_(std::move(path)) {}
    ~UnixServer() override {
        for (const Client& client : clients_) close(client.fd);
        close(fd_);
        close(wakeFd_);
        unlink(path_.c_str());
    }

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
        // the deadline check below.
        for (std::size_t i = 0; i < clients_.size(); ++i) {
            if (entries[i + 2].revents != 0) readFrom(clients_[i], handle);
        }
        const auto now = messaging::Clock::now();
        std::erase_if(clients_, [now](const Client& client) {
            const bool done = client.fd < 0 || now >= client.deadline;
            if (client.fd >= 0 && done) close(client.fd);
            return done;
        });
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
            clients_.push_back({client, messaging::Clock::now() + ClientDeadline, {}});
        }
    }

    // Takes what arrived; once the phrase is whole, answers it and lets the client go.
    void readFrom(Client& client, const std::function<std::string(const std::string&)>& handle) {
        char buffer[1024];
        const ssize_t got = recv(client.fd, buffer, sizeof(buffer), 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
        // A client that hangs up before its phrase is whole (or that only probes) gets nothing.
        RequestReader::Status status = got > 0 ? client.request.add({buffer, static_cast<std::size_t>(got)})
                                               : RequestReader::Status::Bad;
        if (status == RequestReader::Status::Complete && !peerHungUp(client.fd)) {
            writeAll(client.fd, handle(client.request.phrase()) + "\n");
        } else if (status == RequestReader::Status::Bad && got > 0) {
            writeAll(client.fd, client.request.problem() + "\n");
        } else if (status == RequestReader::Status::Incomplete) {
            return;
        }
        close(client.fd);
        client.fd = -1;
    }

    int fd_;
    // Written by wake, from any thread, to end a poll.
    int wakeFd_;
    std::string path_;
    std::vector<Client> clients_;
};

}  // namespace

std::string endpointName() { return socketPath(); }

Result<std::unique_ptr<Server>> openServer() {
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
    return std::make_unique<UnixServer>(fd, wakeFd, path);
}

Result<std::string> sendPhrase(const std::string& phrase) {
    const std::string path = socketPath();
    sockaddr_un address{};
    if (MaybeError error = fillAddress(address, path)) return *error;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return makeError("could not create a socket: {}", std::strerror(errno));
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        const int error = errno;
        close(fd);
        return makeError("{}{} ({})", NotListeningMessage, path, std::strerror(error));
    }
    if (!writeAll(fd, encodeRequest(phrase))) {
        close(fd);
        return Error("the program closed the connection");
    }
    const std::string reply = readReply(fd, messaging::Clock::now() + ClientPatience);
    close(fd);
    if (reply.empty()) return Error("the program did not answer");
    return reply;
}

}  // namespace voxmere::mimic
