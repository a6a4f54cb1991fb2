#include "filewatch/file_watcher.h"

#include <windows.h>

#include <thread>

#include "platform/utf16.h"

namespace voxmere::filewatch {
namespace {

constexpr DWORD watchedChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;

// One directory, read asynchronously: its event is set when changes arrive.
struct WatchedDirectory {
    std::string name;
    HANDLE handle = INVALID_HANDLE_VALUE;
    OVERLAPPED overlapped{};
    alignas(DWORD) char buffer[16 * 1024];

    bool read() {
        return ReadDirectoryChangesW(handle, buffer, sizeof buffer, FALSE, watchedChanges, nullptr, &overlapped,
                                     nullptr) != 0;
    }
    ~WatchedDirectory() {
        if (handle != INVALID_HANDLE_VALUE) {
            CancelIo(handle);
            DWORD ignored = 0;
            GetOverlappedResult(handle, &overlapped, &ignored, TRUE);
            CloseHandle(handle);
        }
        if (overlapped.hEvent) CloseHandle(overlapped.hEvent);
    }
};

class DirectoryChangesWatcher final : public FileWatcher {
public:
    DirectoryChangesWatcher(std::vector<std::unique_ptr<WatchedDirectory>> directories, HANDLE stop,
                            ChangeListener listener)
        : directories_(std::move(directories)), stop_(stop), listener_(std::move(listener)),
          thread_([this] { watch(); }) {}

    ~DirectoryChangesWatcher() override {
        SetEvent(stop_);
        thread_.join();
        directories_.clear();
        CloseHandle(stop_);
    }

private:
    void watch() {
        std::vector<HANDLE> events;
        for (const auto& directory : directories_) events.push_back(directory->overlapped.hEvent);
        events.push_back(stop_);
        while (true) {
            const DWORD signalled =
                WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE, INFINITE);
            const DWORD index = signalled - WAIT_OBJECT_0;
            if (index >= directories_.size()) return;  // the stop event, or a failed wait
            WatchedDirectory& directory = *directories_[index];
            DWORD length = 0;
            const bool got = GetOverlappedResult(directory.handle, &directory.overlapped, &length, FALSE) != 0;
            if (got && length > 0) report(directory, length);
            // Zero bytes: more changes came than the buffer holds; the directory as a whole changed.
            if (got && length == 0) listener_(directory.name + "/");
            if (!directory.read()) return;
        }
    }

    void report(const WatchedDirectory& directory, DWORD length) {
        for (DWORD at = 0; at < length;) {
            const auto* change = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(directory.buffer + at);
            const std::wstring_view name(change->FileName, change->FileNameLength / sizeof(wchar_t));
            listener_(directory.name + "/" + platform::toUtf8(name));
            if (change->NextEntryOffset == 0) break;
            at += change->NextEntryOffset;
        }
    }

    std::vector<std::unique_ptr<WatchedDirectory>> directories_;
    HANDLE stop_;
    ChangeListener listener_;
    std::thread thread_;
};

}  // namespace

Result<std::unique_ptr<FileWatcher>> watchDirectories(const std::vector<std::string>& directories,
                                                      ChangeListener listener) {
    std::vector<std::unique_ptr<WatchedDirectory>> watched;
    for (const std::string& name : directories) {
        auto directory = std::make_unique<WatchedDirectory>();
        directory->name = name;
        directory->handle = CreateFileW(platform::toUtf16(name).c_str(), FILE_LIST_DIRECTORY,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
        if (directory->handle == INVALID_HANDLE_VALUE) {
            return makeError("cannot watch {}: error {}", name, GetLastError());
        }
        directory->overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!directory->overlapped.hEvent || !directory->read()) {
            return makeError("cannot watch {}: error {}", name, GetLastError());
        }
        watched.push_back(std::move(directory));
    }
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!stop) return makeError("cannot watch files: error {}", GetLastError());
    return std::unique_ptr<FileWatcher>(
        std::make_unique<DirectoryChangesWatcher>(std::move(watched), stop, std::move(listener)));
}

}  // namespace voxmere::filewatch
