// The mimic endpoint on Linux: a Unix domain socket in a directory only this user can enter.

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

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

// Reads until the peer closes its side, at most limit bytes, giving up after the timeout.
std::string readUntilClosed(int fd, std::size_t limit, int timeoutMs) {
    std::string data;
    char buffer[1024];
    while (data.size() < limit) {
        pollfd entry{fd, POLLIN, 0};
        if (poll(&entry, 1, timeoutMs) <= 0) break;
        const ssize_t got = recv(fd, buffer, std::min(sizeof(buffer), limit - data.size()), 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        data.append(buffer, static_cast<std::size_t>(got));
    }
    return data;
}

class UnixServer final : public Server {
public:
    UnixServer(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~UnixServer() override {
        close(fd_);
        unlink(path_.c_str());
    }

    bool serveOne(messaging::Clock::duration limit,
                  const std::function<std::string(const std::string&)>& handle) override {
        pollfd entry{fd_, POLLIN, 0};
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(limit).count();
        if (poll(&entry, 1, static_cast<int>(ms)) <= 0) return false;
        const int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return false;
        const std::string phrase = readUntilClosed(client, MaxPhraseBytes + 1, 1000);
        // A connection that says nothing is a probe for a live endpoint, not a phrase.
        if (!phrase.empty()) writeAll(client, handle(phrase) + "\n");
        close(client);
        return true;
    }

private:
    int fd_;
    std::string path_;
};

}  // namespace

std::string endpointName() { return socketPath(); }

std::pair<std::unique_ptr<Server>, MaybeError> openServer() {
    if (MaybeError error = makePrivateDirectory(directoryName())) return {nullptr, error};
    const std::string path = socketPath();
    sockaddr_un address{};
    if (MaybeError error = fillAddress(address, path)) return {nullptr, error};

    // A socket left by a program that ended is replaced; one that answers belongs to a running one.
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode)) return {nullptr, makeError("{} exists and is no socket", path)};
        const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool alive = probe >= 0 && connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        if (probe >= 0) close(probe);
        if (alive) return {nullptr, Error("another program is already listening")};
        unlink(path.c_str());
    }

    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {nullptr, makeError("could not create a socket: {}", std::strerror(errno))};
    const mode_t previous = umask(0177);
    const int bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    umask(previous);
    if (bound != 0) {
        const int error = errno;
        close(fd);
        return {nullptr, makeError("could not bind {}: {}", path, std::strerror(error))};
    }
    chmod(path.c_str(), 0600);
    if (listen(fd, 8) != 0) {
        const int error = errno;
        close(fd);
        unlink(path.c_str());
        return {nullptr, makeError("could not listen on {}: {}", path, std::strerror(error))};
    }
    return {std::make_unique<UnixServer>(fd, path), std::nullopt};
}

ClientResult sendPhrase(const std::string& phrase) {
    const std::string path = socketPath();
    sockaddr_un address{};
    if (MaybeError error = fillAddress(address, path)) return {.error = error};
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {.error = makeError("could not create a socket: {}", std::strerror(errno))};
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        const int error = errno;
        close(fd);
        return {.error = makeError("no Voxmere Voice program is listening on {} ({})", path, std::strerror(error)),
                .notListening = true};
    }
    if (!writeAll(fd, phrase)) {
        close(fd);
        return {.error = Error("the program closed the connection")};
    }
    shutdown(fd, SHUT_WR);
    std::string reply = readUntilClosed(fd, 4096, 10000);
    close(fd);
    while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r')) reply.pop_back();
    if (reply.empty()) return {.error = Error("the program did not answer")};
    return {.reply = std::move(reply)};
}

}  // namespace voxmere::mimic
