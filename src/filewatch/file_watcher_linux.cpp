#include "filewatch/file_watcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>

#include "filewatch/watch_plan.h"

namespace voxmere::filewatch {
namespace {

// An entry of a directory made, removed or renamed: for a parent, its watched child may now be
// another directory.
constexpr std::uint32_t nameEvents = IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM;
// Writes in place as well, for the directories whose files are reported.
constexpr std::uint32_t fileEvents = nameEvents | IN_CLOSE_WRITE | IN_MODIFY;

struct Watch {
    WatchedPath watched;
    int descriptor = -1;  // -1 while nothing is at the path
};

class InotifyWatcher final : public FileWatcher {
public:
    InotifyWatcher(int inotify, int stopEvent, const WatchPlan& plan, ChangeListener listener)
        : inotify_(inotify), stopEvent_(stopEvent), plan_(plan), listener_(std::move(listener)) {
        for (const WatchedPath& watched : plan_.paths()) watches_.push_back(Watch{.watched = watched});
    }

    ~InotifyWatcher() override {
        if (thread_.joinable()) {
            const std::uint64_t one = 1;
            (void)!write(stopEvent_, &one, sizeof one);
            thread_.join();
        }
        close(stopEvent_);
        close(inotify_);
    }

    // Watches every path of the plan; fails naming the first that cannot be watched.
    MaybeError start() {
        for (Watch& watch : watches_) {
            if (!open(watch)) return makeError("cannot watch {}: {}", watch.watched.path, std::strerror(errno));
        }
        thread_ = std::thread([this] { run(); });
        return std::nullopt;
    }

private:
    // Watches the directory now at the watch's path; a descriptor it had for another directory
    // is given up. False, with errno, when nothing can be watched there.
    bool open(Watch& watch) {
        const std::uint32_t events = watch.watched.reportsFiles ? fileEvents : nameEvents;
        // Added to, not replacing, the events of another path that names the same directory.
        const int descriptor =
            inotify_add_watch(inotify_, watch.watched.path.c_str(), events | IN_ONLYDIR | IN_MASK_ADD);
        const int failure = errno;
        const int previous = std::exchange(watch.descriptor, descriptor < 0 ? -1 : descriptor);
        if (previous >= 0 && previous != watch.descriptor && !inUse(previous)) inotify_rm_watch(inotify_, previous);
        errno = failure;
        return descriptor >= 0;
    }

    bool inUse(int descriptor) const {
        return std::any_of(watches_.begin(), watches_.end(),
                           [&](const Watch& watch) { return watch.descriptor == descriptor; });
    }

    void run() {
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
                handle(*event);
            }
        }
    }

    void handle(const inotify_event& event) {
        for (std::size_t position = 0; position < watches_.size(); ++position) {
            Watch& watch = watches_[position];
            if (watch.descriptor < 0 || watch.descriptor != event.wd) continue;
            if ((event.mask & IN_IGNORED) != 0) {
                watch.descriptor = -1;  // the directory is gone; the system dropped its watch
                continue;
            }
            if (event.len == 0) continue;
            const std::string name = event.name;
            if (watch.watched.reportsFiles) listener_(watch.watched.path + "/" + name);
            if ((event.mask & nameEvents) != 0) reopen(plan_.replacedBy(position, name));
        }
    }

    // The directories at these paths may be others now: each is watched afresh and reported as a
    // whole, since its files may all differ from those of the one it replaced.
    void reopen(const std::vector<std::size_t>& positions) {
        for (const std::size_t position : positions) {
            Watch& watch = watches_[position];
            (void)open(watch);
            if (watch.watched.reportsFiles) listener_(watch.watched.path + "/");
        }
    }

    int inotify_;
    int stopEvent_;
    WatchPlan plan_;
    std::vector<Watch> watches_;
    ChangeListener listener_;
    std::thread thread_;
};

}  // namespace

Result<std::unique_ptr<FileWatcher>> watchDirectories(const std::vector<std::string>& directories,
                                                      ChangeListener listener) {
    const int inotify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (inotify < 0) return makeError("cannot watch files: {}", std::strerror(errno));
    const int stopEvent = eventfd(0, EFD_CLOEXEC);
    if (stopEvent < 0) {
        const int failure = errno;
        close(inotify);
        return makeError("cannot watch files: {}", std::strerror(failure));
    }
    auto watcher = std::make_unique<InotifyWatcher>(inotify, stopEvent, WatchPlan(directories), std::move(listener));
    if (MaybeError error = watcher->start()) return *error;
    return std::unique_ptr<FileWatcher>(std::move(watcher));
}

}  // namespace voxmere::filewatch
