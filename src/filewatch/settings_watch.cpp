/*
 * Turns raw file reports into one callback per settled burst. The file watcher's thread calls
 * note, which drops names that are not settings files and enters the rest in the debounce; a
 * second thread, running settle, sleeps until the burst is due and calls the listener. The two
 * share the debounce under one mutex, with a condition variable to wake the sleeper.
 */
#include "filewatch/settings_watch.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "filewatch/debounce.h"
#include "filewatch/file_watcher.h"
#include "settings/settings.h"

namespace voxmere::filewatch {

namespace {

constexpr std::string_view configDirectory = "config/";
constexpr std::string_view modesDirectory = "config/modes/";
constexpr std::string_view numbersFile = "config/numbers.yaml";

class DebouncedWatch final : public SettingsWatch {
public:
    DebouncedWatch(SettledListener listener, Debounce::Clock::duration quiet)
        : listener_(std::move(listener)), debounce_(quiet), thread_([this] { settle(); }) {}

    // Waits for a listener call in progress, so the listener itself must not destroy the watch.
    ~DebouncedWatch() override {
        watcher_.reset();  // no more changes after this
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    void note(const std::string& file) {
        if (!isSettingsFile(file)) return;
        {
            std::lock_guard lock(mutex_);
            debounce_.note(file, Debounce::Clock::now());
        }
        changed_.notify_all();
    }

    std::unique_ptr<FileWatcher> watcher_;

private:
    void settle() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            if (const auto due = debounce_.due()) {
                changed_.wait_until(lock, *due);
            } else {
                changed_.wait(lock);
            }
            // A newer change may have ended the wait: with a quiet time of 300 ms and changes at 0
            // and 200, take gives nothing at 200 and the next round waits until 500.
            const std::set<std::string> files = debounce_.take(Debounce::Clock::now());
            if (files.empty() || stopping_) continue;
            // Unlocked so that note can go on recording while the listener runs; such changes form
            // the next burst.
            lock.unlock();
            listener_(std::vector<std::string>(files.begin(), files.end()));
            lock.lock();
        }
    }

    SettledListener listener_;
    std::mutex mutex_;
    std::condition_variable changed_;
    Debounce debounce_;
    bool stopping_ = false;
    // Declared last, so that the members settle uses exist before the thread starts.
    std::thread thread_;
};

}  // namespace

bool isSettingsFile(std::string_view file) {
    if (file == numbersFile || file == configDirectory || file == modesDirectory) return true;
    if (!file.starts_with(modesDirectory)) return false;
    const std::string_view name = file.substr(modesDirectory.size());
    // config/modes/old/a.yaml leaves old/a.yaml, which the slash test refuses.
    return settings::isModeFileName(name) && name.find_first_of("/\\") == std::string_view::npos;
}

Result<std::unique_ptr<SettingsWatch>> watchSettingsFiles(SettledListener listener,
                                                          std::chrono::steady_clock::duration quiet) {
    auto watch = std::make_unique<DebouncedWatch>(std::move(listener), quiet);
    auto watcher = watchDirectories({"config", "config/modes"},
                                    [raw = watch.get()](const std::string& file) { raw->note(file); });
    if (!watcher) return watcher.error();
    watch->watcher_ = std::move(*watcher);
    return std::unique_ptr<SettingsWatch>(std::move(watch));
}

}  // namespace voxmere::filewatch
