/*
 * Requests, errors and levels pile up in public vectors in order of arrival, while the questions
 * about queue length, threshold and gap are answered from plain fields that a test sets. One mutex
 * guards both directions, and each recording call wakes the condition variable, so that a test
 * thread in waitUntil() looks at its condition again.
 */
#pragma once
// An Environment that records what the microphone service sends, for tests.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "microphone/environment.h"

namespace voxmere::microphone::testing {

struct Level {
    int amplitude;
    bool isUtterance;
    bool operator==(const Level&) const = default;
};

class RecordingEnvironment final : public Environment {
public:
    void sendToRecognizer(messaging::RecognizerRequest request) override {
        std::lock_guard lock(mutex_);
        recognizer.push_back(std::move(request));
        changed_.notify_all();
    }
    // The answer is the number the test has set, not the size of `recognizer`, so a delayed
    // recognizer can be staged without filling anything.
    std::size_t recognizerQueueLength() override {
        std::lock_guard lock(mutex_);
        return queueLength;
    }
    void sendToUi(messaging::UiRequest request) override {
        std::lock_guard lock(mutex_);
        ui.push_back(std::move(request));
        changed_.notify_all();
    }
    void sendToInterpreter(messaging::InterpreterRequest request) override {
        std::lock_guard lock(mutex_);
        interpreter.push_back(std::move(request));
        changed_.notify_all();
    }
    void sendError(Error error) override {
        std::lock_guard lock(mutex_);
        errors.push_back(error.message());
        changed_.notify_all();
    }
    void updateAmplitude(int amplitude, bool isUtterance) override {
        std::lock_guard lock(mutex_);
        levels.push_back({amplitude, isUtterance});
        changed_.notify_all();
    }
    std::int64_t dynamicThreshold() override {
        std::lock_guard lock(mutex_);
        return threshold;
    }
    std::int64_t dynamicGap() override {
        std::lock_guard lock(mutex_);
        return gap;
    }

    // Waits (at most the limit) until the condition holds; runs it under the lock.
    bool waitUntil(const std::function<bool(RecordingEnvironment&)>& condition,
                   std::chrono::seconds limit = std::chrono::seconds(5)) {
        std::unique_lock lock(mutex_);
        // The condition is checked before the first wait, so data that came earlier counts; at the
        // limit its last value is returned. The mutex is not recursive: a condition must read the
        // fields directly and not call locked() or the overrides.
        return changed_.wait_for(lock, limit, [&] { return condition(*this); });
    }
    template <class F>
    auto locked(F f) {
        // The plain auto result is returned by value, so a lambda returning e.errors yields a copy
        // made under the lock.
        std::lock_guard lock(mutex_);
        return f(*this);
    }

    // The recorded data; read through locked() or waitUntil() while a service runs.
    std::vector<messaging::RecognizerRequest> recognizer;
    std::vector<messaging::UiRequest> ui;
    std::vector<messaging::InterpreterRequest> interpreter;
    std::vector<std::string> errors;
    std::vector<Level> levels;
    std::size_t queueLength = 0;
    std::int64_t threshold = 0;
    std::int64_t gap = 0;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
};

}  // namespace voxmere::microphone::testing
