#include "filewatch/file_watcher.h"

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "filewatch/watch_plan.h"
#include "platform/utf16.h"

namespace voxmere::filewatch {
namespace {

// An entry of a directory made, removed or renamed: for a parent, its watched child may now be
// another directory.
constexpr DWORD nameChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME;
// Writes in place as well, for the directories whose files are reported.
constexpr DWORD fileChanges = nameChanges | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;

bool isNameChange(DWORD action) {
    return action == FILE_ACTION_ADDED || action == FILE_ACTION_REMOVED || action == FILE_ACTION_RENAMED_OLD_NAME ||
           action == FILE_ACTION_RENAMED_NEW_NAME;
}

// One directory, read asynchronously: its event is set when changes arrive. The handle is open
// only while a directory is at the path.
struct WatchedDirectory {
    WatchedPath watched;
    HANDLE handle = INVALID_HANDLE_VALUE;
    OVERLAPPED overlapped{};
    alignas(DWORD) char buffer[16 * 1024];

    explicit WatchedDirectory(WatchedPath path) : watched(std::move(path)) {
        overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    WatchedDirectory(const WatchedDirectory&) = delete;
    WatchedDirectory& operator=(const WatchedDirectory&) = delete;
    ~WatchedDirectory() {
        close();
        if (overlapped.hEvent) CloseHandle(overlapped.hEvent);
    }

    bool isOpen() const { return handle != INVALID_HANDLE_VALUE; }

    // Opens whatever directory is now at the path, giving up the one watched before: a deleted
    // directory lingers while a handle to it is open, and its name cannot be made again. False,
    // with the system's error, when nothing can be watched there.
    bool open() {
        close();
        if (!overlapped.hEvent) return false;
        handle = CreateFileW(platform::toUtf16(watched.path).c_str(), FILE_LIST_DIRECTORY,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
        if (!isOpen()) return false;
        if (read()) return true;
        const DWORD failure = GetLastError();
        close();
        SetLastError(failure);
        return false;
    }

    bool read() {
        const DWORD changes = watched.reportsFiles ? fileChanges : nameChanges;
        return ReadDirectoryChangesW(handle, buffer, sizeof buffer, FALSE, changes, nullptr, &overlapped, nullptr) != 0;
    }

    void close() {
        if (!isOpen()) return;
        // The read may have been started by another thread (the first one by the thread that
        // made the watch), which CancelIo would not reach.
        CancelIoEx(handle, &overlapped);
        DWORD ignored = 0;
        GetOverlappedResult(handle, &overlapped, &ignored, TRUE);
        CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
    }
};

class DirectoryChangesWatcher final : public FileWatcher {
public:
    DirectoryChangesWatcher(const WatchPlan& plan, HANDLE stop, ChangeListener listener)
        : plan_(plan), stop_(stop), listener_(std::move(listener)) {
        for (const WatchedPath& watched : plan_.paths()) {
            directories_.push_back(std::make_unique<WatchedDirectory>(watched));
        }
    }

    ~DirectoryChangesWatcher() override {
        if (thread_.joinable()) {
            SetEvent(stop_);
            thread_.join();
        }
        directories_.clear();
        CloseHandle(stop_);
    }

    // Watches every path of the plan; fails naming the first that cannot be watched.
    MaybeError start() {
        for (const auto& directory : directories_) {
            if (!directory->open()) {
                return makeError("cannot watch {}: error {}", directory->watched.path, GetLastError());
            }
        }
        thread_ = std::thread([this] { watch(); });
        return std::nullopt;
    }

private:
    void watch() {
        while (true) {
            std::vector<HANDLE> events;
            std::vector<std::size_t> positions;
            for (std::size_t position = 0; position < directories_.size(); ++position) {
                if (!directories_[position]->isOpen()) continue;
                events.push_back(directories_[position]->overlapped.hEvent);
                positions.push_back(position);
            }
            events.push_back(stop_);
            const DWORD signalled =
                WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE, INFINITE);
            const DWORD index = signalled - WAIT_OBJECT_0;
            if (index >= positions.size()) return;  // the stop event, or a failed wait
            const std::size_t position = positions[index];
            WatchedDirectory& directory = *directories_[position];
            DWORD length = 0;
            if (GetOverlappedResult(directory.handle, &directory.overlapped, &length, FALSE) == 0) {
                // The directory itself was deleted: its name is free only once the handle closes.
                reopen(plan_.replacedWith(position));
                continue;
            }
            if (length > 0) report(position, length);
            // Zero bytes: more changes came than the buffer holds; the directory as a whole changed.
            if (length == 0 && directory.watched.reportsFiles) listener_(directory.watched.path + "/");
            if (directory.isOpen() && !directory.read()) reopen(plan_.replacedWith(position));
        }
    }

    void report(std::size_t position, DWORD length) {
        const WatchedDirectory& directory = *directories_[position];
        for (DWORD at = 0; at < length;) {
            const auto* change = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(directory.buffer + at);
            const std::string name =
                platform::toUtf8(std::wstring_view(change->FileName, change->FileNameLength / sizeof(wchar_t)));
            if (directory.watched.reportsFiles) listener_(directory.watched.path + "/" + name);
            if (isNameChange(change->Action)) reopen(plan_.replacedBy(position, name));
            if (change->NextEntryOffset == 0) break;
            at += change->NextEntryOffset;
        }
    }

    // The directories at these paths may be others now: each is watched afresh and reported as a
    // whole, since its files may all differ from those of the one it replaced.
    void reopen(const std::vector<std::size_t>& positions) {
        for (const std::size_t position : positions) {
            WatchedDirectory& directory = *directories_[position];
            (void)directory.open();
            if (directory.watched.reportsFiles) listener_(directory.watched.path + "/");
        }
    }

    WatchPlan plan_;
    std::vector<std::unique_ptr<WatchedDirectory>> directories_;
    HANDLE stop_;
    ChangeListener listener_;
    std::thread thread_;
};

}  // namespace

Result<std::unique_ptr<FileWatcher>> watchDirectories(const std::vector<std::string>& directories,
                                                      ChangeListener listener) {
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!stop) return makeError("cannot watch files: error {}", GetLastError());
    auto watcher = std::make_unique<DirectoryChangesWatcher>(WatchPlan(directories), stop, std::move(listener));
    if (MaybeError error = watcher->start()) return *error;
    return std::unique_ptr<FileWatcher>(std::move(watcher));
}

}  // namespace voxmere::filewatch
