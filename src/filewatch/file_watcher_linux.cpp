#include "filewatch/file_watcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <thread>

namespace voxmere::filewatch {
namespace {

// Writes in place, saves by rename (moved in) and removals (moved out, deleted).
constexpr std::uint32_t watchedEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM;

class InotifyWatcher final : public FileWatcher {
public:
    InotifyWatcher(int inotify, int stopEvent, std::map<int, std::string> directories, ChangeListener listener)
        : inotify_(inotify), stopEvent_(stopEvent), directories_(std::move(directories)),
          listener_(std::move(listener)), thread_([this] { watch(); }) {}

    ~InotifyWatcher() override {
        const std::uint64_t one = 1;
        (void)!write(stopEvent_, &one, sizeof one);
        thread_.join();
        close(stopEvent_);
        close(inotify_);
    }

private:
    void watch() {
        std::array<pollfd, 2> watched{pollfd{.fd = inotify_, .events = POLLIN, .revents = 0},
                                      pollfd{.fd = stopEvent_, .events = POLLIN, .revents = 0}};
        alignas(inotify_event) char buffer[16 * 1024];
        while (true) {
            if (poll(watched.data(), watched.size(), -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (watched[1].revents != 0) return;
            const ssize_t length = read(inotify_, buffer, sizeof buffer);
            if (length <= 0) continue;
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                const auto directory = directories_.find(event->wd);
                if (directory == directories_.end() || event->len == 0) continue;
                listener_(directory->second + "/" + event->name);
            }
        }
    }

    int inotify_;
    int stopEvent_;
    std::map<int, std::string> directories_;
    ChangeListener listener_;
    std::thread thread_;
};

}  // namespace

Result<std::unique_ptr<FileWatcher>> watchDirectories(const std::vector<std::string>& directories,
                                                      ChangeListener listener) {
    const int inotify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (inotify < 0) return makeError("cannot watch files: {}", std::strerror(errno));
    std::map<int, std::string> watches;
    for (const std::string& directory : directories) {
        const int watch = inotify_add_watch(inotify, directory.c_str(), watchedEvents | IN_ONLYDIR);
        if (watch < 0) {
            const int failure = errno;
            close(inotify);
            return makeError("cannot watch {}: {}", directory, std::strerror(failure));
        }
        watches[watch] = directory;
    }
    const int stopEvent = eventfd(0, EFD_CLOEXEC);
    if (stopEvent < 0) {
        close(inotify);
        return makeError("cannot watch files: {}", std::strerror(errno));
    }
    return std::unique_ptr<FileWatcher>(
        std::make_unique<InotifyWatcher>(inotify, stopEvent, std::move(watches), std::move(listener)));
}

}  // namespace voxmere::filewatch
