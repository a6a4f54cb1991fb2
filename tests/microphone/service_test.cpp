// The microphone task with a scripted audio source: switching on and off, the failure table, and
// utterances that survive switching.

#include "microphone/microphone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <thread>
#include <mutex>
#include <optional>
#include <vector>

#include "buffers.h"
#include "messaging/bus.h"
#include "microphone/environment.h"
#include "microphone/segmenter.h"
#include "recording_environment.h"

namespace voxmere::microphone {
namespace {

using messaging::MicrophoneRequest;
using testing::Level;
using testing::RecordingEnvironment;

// One scripted read: a buffer of constant magnitude, or a failure.
struct Read {
    int value = 0;
    std::optional<std::string> error;
    // From this read on the device delivers silence at once, so the task sees its quit signal.
    bool endless = false;
};

// What the service did to its source, shared with the test after the source is handed over.
struct SourceLog {
    messaging::Channel<Read> reads{100};
    std::mutex mutex;
    int opens = 0;
    int closes = 0;
    // The first opens' results in turn, then openError for every later one.
    std::vector<std::optional<std::string>> openResults;
    std::optional<std::string> openError;
    std::optional<std::string> startError;
    int readsStarted = 0;
    std::condition_variable readStarted;

    // Waits until the task is blocked in its n-th read, so that a request sent now is seen only
    // after that read.
    bool waitForRead(int n) {
        std::unique_lock lock(mutex);
        return readStarted.wait_for(lock, std::chrono::seconds(5),
                                    [&] { return readsStarted >= n; });
    }
};

class ScriptedSource final : public AudioSource {
public:
    explicit ScriptedSource(std::shared_ptr<SourceLog> log) : log_(std::move(log)) {}
    MaybeError open() override {
        std::lock_guard lock(log_->mutex);
        const std::size_t open = static_cast<std::size_t>(log_->opens++);
        const auto& result = open < log_->openResults.size() ? log_->openResults[open] : log_->openError;
        if (result) return Error(*result);
        return std::nullopt;
    }
    MaybeError start() override {
        std::lock_guard lock(log_->mutex);
        if (log_->startError) return Error(*log_->startError);
        return std::nullopt;
    }
    // Blocks until the test scripts the next read, like a device that delivers in real time.
    MaybeError read(std::span<std::int16_t> buffer) override {
        {
            std::lock_guard lock(log_->mutex);
            ++log_->readsStarted;
            log_->readStarted.notify_all();
        }
        if (endless_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::fill(buffer.begin(), buffer.end(), 0);
            return std::nullopt;
        }
        Read next = log_->reads.receive();
        endless_ = next.endless;
        if (next.error) return Error(*next.error);
        for (std::size_t i = 0; i < buffer.size(); ++i) {
            buffer[i] = static_cast<std::int16_t>(next.value);
        }
        return std::nullopt;
    }
    void close() override {
        std::lock_guard lock(log_->mutex);
        ++log_->closes;
    }

private:
    std::shared_ptr<SourceLog> log_;
    bool endless_ = false;
};

class MicrophoneServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Start(bus, waitGroup, microphoneSettings, std::make_unique<ScriptedSource>(source), environment);
    }
    void TearDown() override {
        if (!stopped) stop();
    }
    void stop() {
        stopped = true;
        // A task blocked in a read needs more buffers to see the quit signal.
        source->reads.send(Read{.endless = true});
        bus.MicrophoneQuitChannel.send(true);
        waitGroup.wait();
    }
    void send(messaging::MicrophoneRequestType type) {
        bus.MicrophoneChannel.send(MicrophoneRequest{.Type = type});
    }
    int opens() {
        std::lock_guard lock(source->mutex);
        return source->opens;
    }
    int closes() {
        std::lock_guard lock(source->mutex);
        return source->closes;
    }
    // On, a loud buffer (300) read, then off while the next one (301) is being read; true once
    // the three levels that follow are in.
    bool switchOffWhileReading() {
        send(messaging::MicrophoneRequestType_MicrophoneOn);
        source->reads.send(Read{.value = 300});
        if (!source->waitForRead(2)) return false;
        send(messaging::MicrophoneRequestType_MicrophoneOff);
        source->reads.send(Read{.value = 301});
        return environment.waitUntil([](auto& e) { return e.levels.size() == 3; });
    }
    // Makes one step of the source fail with the message, switches the microphone on and
    // returns the fatal error that follows.
    std::string errorWhenFailing(std::optional<std::string> SourceLog::*step, const std::string& message) {
        {
            std::lock_guard lock(source->mutex);
            (*source).*step = message;
        }
        send(messaging::MicrophoneRequestType_MicrophoneOn);
        if (!environment.waitUntil([](auto& e) { return e.errors.size() == 1; })) return "no error";
        return environment.locked([](auto& e) { return e.errors[0]; });
    }

    std::shared_ptr<SourceLog> source = std::make_shared<SourceLog>();
    messaging::Bus bus;
    RecordingEnvironment environment;
    messaging::WaitGroup waitGroup;
    bool stopped = false;
    const MicrophoneSettings microphoneSettings{
        .audioFormat = settings::AudioDataFormatInt16, .threshold = 100, .utteranceGapMilliseconds = 200};
};

TEST_F(MicrophoneServiceTest, StartsOffAndQuitsWithoutOpening) {
    stop();
    EXPECT_EQ(opens(), 0);
    EXPECT_EQ(closes(), 0);
    EXPECT_TRUE(environment.levels.empty());
}

TEST_F(MicrophoneServiceTest, ReadsOnlyWhileOnAndReportsZeroLevelWhenSwitchedOff) {
    ASSERT_TRUE(switchOffWhileReading());
    EXPECT_EQ(environment.locked([](auto& e) { return e.levels; }),
              (std::vector<Level>{{300, true}, {301, true}, {0, false}}));
    EXPECT_EQ(opens(), 1);
    EXPECT_EQ(closes(), 1);
    stop();
    // Quitting while off closes nothing more.
    EXPECT_EQ(closes(), 1);
}

TEST_F(MicrophoneServiceTest, UtteranceStaysOpenAcrossSwitchingOffAndOn) {
    ASSERT_TRUE(switchOffWhileReading());
    send(messaging::MicrophoneRequestType_MicrophoneOn);
    for (int value : {1, 2}) source->reads.send(Read{.value = value});
    ASSERT_TRUE(environment.waitUntil([](auto& e) { return e.recognizer.size() == 4; }));
    // 300, 301, one quiet buffer inside the gap, then the end marker: no new pre-roll.
    environment.locked([](auto& e) {
        EXPECT_TRUE(e.recognizer[3].Buffer.empty());
        EXPECT_EQ(e.recognizer[2].Buffer[0], 1);
        return 0;
    });
    EXPECT_EQ(opens(), 2);
}

TEST_F(MicrophoneServiceTest, DynamicSettingsUpdateTakesNewThresholdAndGap) {
    environment.locked([](auto& e) {
        e.threshold = 500;
        e.gap = 0;
        return 0;
    });
    send(messaging::MicrophoneRequestType_DynamicSettingsUpdate);
    send(messaging::MicrophoneRequestType_MicrophoneOn);
    for (int value : {300, 600, 1}) source->reads.send(Read{.value = value});
    ASSERT_TRUE(environment.waitUntil([](auto& e) { return e.levels.size() == 3; }));
    EXPECT_EQ(environment.locked([](auto& e) { return e.levels; }),
              (std::vector<Level>{{300, false}, {600, true}, {1, false}}));
}

TEST_F(MicrophoneServiceTest, OpenFailureIsFatalAndLeavesMicrophoneOff) {
    EXPECT_EQ(errorWhenFailing(&SourceLog::openError, "Invalid device"), "Microphone: open error: Invalid device");
    // Off: the next MicrophoneOn opens again instead of reading.
    send(messaging::MicrophoneRequestType_MicrophoneOn);
    ASSERT_TRUE(environment.waitUntil([](auto& e) { return e.errors.size() == 2; }));
    EXPECT_EQ(opens(), 2);
    stop();
    EXPECT_EQ(closes(), 0);
}

TEST_F(MicrophoneServiceTest, StartFailureIsFatalAndKeepsStreamUntilQuit) {
    EXPECT_EQ(errorWhenFailing(&SourceLog::startError, "Device unavailable"),
              "Microphone: stream start error: Device unavailable");
    EXPECT_EQ(closes(), 0);
    stop();
    EXPECT_EQ(closes(), 1);
}

// A lost device (an overflow, a device that stops): the microphone stays on and opens the stream
// again, trying less and less often while opening fails, and says so in the history. The
// utterance the loss cut off ends with it, and nothing from before the loss joins what follows.
TEST_F(MicrophoneServiceTest, ReadFailureReopensTheStreamAndKeepsTheMicrophoneOn) {
    struct Case {
        const char* name;
        int failedOpens;
        std::vector<std::string> history;
    };
    const std::vector<Case> cases{
        {"opens at once", 0,
         {"\nERROR: Cannot read from microphone, resetting it.", "\nMicrophone: listening again."}},
        {"opens at the third try", 2,
         {"\nERROR: Cannot read from microphone, resetting it.",
          "\nERROR: Cannot open the microphone (Invalid device), trying again.", "\nMicrophone: listening again."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto failing = std::make_shared<SourceLog>();
        // The first open works; as many as the case says fail after it.
        failing->openResults.resize(1 + static_cast<std::size_t>(c.failedOpens), "Invalid device");
        failing->openResults[0].reset();
        messaging::Bus ownBus;
        RecordingEnvironment recorded;
        messaging::WaitGroup group;
        Start(ownBus, group, microphoneSettings, std::make_unique<ScriptedSource>(failing), recorded);
        ownBus.MicrophoneChannel.send(MicrophoneRequest{.Type = messaging::MicrophoneRequestType_MicrophoneOn});
        // A quiet buffer kept as the pre-roll, speech, then the device fails mid-utterance.
        failing->reads.send(Read{.value = 7});
        failing->reads.send(Read{.value = 300});
        failing->reads.send(Read{.error = "Input overflowed"});
        failing->reads.send(Read{.value = 400});
        failing->reads.send(Read{.value = 1, .endless = true});
        ASSERT_TRUE(recorded.waitUntil([](auto& e) { return e.recognizer.size() >= 6; }));
        ownBus.MicrophoneQuitChannel.send(true);
        group.wait();
        std::vector<std::string> history;
        for (const auto& request : recorded.ui) {
            ASSERT_NE(request.Type, messaging::UiRequestType_MicrophoneOff);
            if (request.Type == messaging::UiRequestType_UtteranceComplete) history.push_back(request.Text);
        }
        EXPECT_EQ(history, c.history);
        EXPECT_TRUE(recorded.interpreter.empty());
        EXPECT_TRUE(recorded.errors.empty());
        EXPECT_EQ(failing->opens, 2 + c.failedOpens);
        // The cut-off utterance (its pre-roll and its speech) ended with the loss; the next one
        // has no pre-roll from before it, and ends after its gap.
        std::vector<int> traffic;
        for (const auto& request : recorded.recognizer) {
            traffic.push_back(request.Buffer.empty()
                                  ? 0
                                  : static_cast<std::int16_t>(request.Buffer[0] | (request.Buffer[1] << 8)));
        }
        EXPECT_EQ(traffic, (std::vector<int>{7, 300, 0, 400, 1, 0}));
    }
}

TEST_F(MicrophoneServiceTest, SwitchingOffWhileTheStreamIsLostStopsTheTries) {
    {
        std::lock_guard lock(source->mutex);
        source->openResults = {std::nullopt};
        source->openError = "Invalid device";
    }
    send(messaging::MicrophoneRequestType_MicrophoneOn);
    source->reads.send(Read{.error = "Input overflowed"});
    ASSERT_TRUE(environment.waitUntil([](auto& e) { return e.ui.size() == 2; }));
    send(messaging::MicrophoneRequestType_MicrophoneOff);
    ASSERT_TRUE(environment.waitUntil([](auto& e) { return e.levels.size() >= 2; }));
    const int triesWhenOff = opens();
    // Longer than the next few waits between tries.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(opens(), triesWhenOff);
    EXPECT_TRUE(environment.errors.empty());
}

// A device that delivers each buffer when the test pushes it and, like the real one, lets the
// task wait for the next buffer and its own wake-ups together.
class PacedSource final : public AudioSource {
public:
    MaybeError open() override { return std::nullopt; }
    MaybeError start() override { return std::nullopt; }
    bool waitForBuffer(messaging::Waiter& interrupt) override {
        {
            std::lock_guard lock(mutex_);
            if (!buffers_.empty()) return true;
            interrupt_ = &interrupt;
        }
        interrupt.waitUntil(std::nullopt);
        std::lock_guard lock(mutex_);
        interrupt_ = nullptr;
        return !buffers_.empty();
    }
    MaybeError read(std::span<std::int16_t> buffer) override {
        std::unique_lock lock(mutex_);
        pushed_.wait(lock, [&] { return !buffers_.empty(); });
        std::copy(buffers_.front().begin(), buffers_.front().end(), buffer.begin());
        buffers_.pop_front();
        return std::nullopt;
    }
    void close() override {}

    // Delivers a buffer as testing::buffer() makes it.
    void push(int value, int quietFrom = bufferLength) {
        auto samples = testing::buffer(value, quietFrom);
        std::lock_guard lock(mutex_);
        buffers_.push_back(std::move(samples));
        pushed_.notify_all();
        if (interrupt_) interrupt_->notify();
    }

private:
    std::mutex mutex_;
    std::condition_variable pushed_;
    std::deque<std::vector<std::int16_t>> buffers_;
    messaging::Waiter* interrupt_ = nullptr;
};

// The recognizer's word that the utterance is one complete command reaches the task between
// buffers: it ends the utterance at once when the last buffer ended with as much quiet as the word
// asks for, and otherwise with the next quiet buffer.
TEST(MicrophoneCommandHeard, EndsTheUtteranceBetweenBuffersOnlyAfterAQuietEnd) {
    constexpr int quietTail = 50;
    constexpr int quietTailLength = settings::AudioSampleRate * quietTail / 1000;
    struct Case {
        const char* name;
        int quietFrom;
        std::vector<int> traffic;  // buffer magnitudes at their first sample, 0 for the end marker
    };
    const Case cases[] = {
        {"the buffer ends quietly", bufferLength - quietTailLength, {300, 0}},
        {"the buffer is loud to its end", bufferLength, {300, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MicrophoneSettings microphoneSettings{
            .audioFormat = settings::AudioDataFormatInt16, .threshold = 100, .utteranceGapMilliseconds = 500};
        messaging::Bus bus;
        RecordingEnvironment environment;
        messaging::WaitGroup waitGroup;
        auto owned = std::make_unique<PacedSource>();
        PacedSource& source = *owned;
        Start(bus, waitGroup, microphoneSettings, std::move(owned), environment);
        bus.MicrophoneChannel.send(MicrophoneRequest{.Type = messaging::MicrophoneRequestType_MicrophoneOn});
        source.push(300, c.quietFrom);
        ASSERT_TRUE(environment.waitUntil([](auto& e) { return e.recognizer.size() == 1; }));
        bus.CommandHeardChannel.send(messaging::CommandHeard{.utterance = 0, .buffers = 1, .quietMilliseconds = quietTail});
        if (c.traffic.size() == 2) {
            ASSERT_TRUE(environment.waitUntil([](auto& e) { return e.recognizer.size() == 2; }));
        }
        // A quiet buffer: the next pre-roll after an early end, the end itself otherwise.
        source.push(2);
        ASSERT_TRUE(environment.waitUntil([](auto& e) { return e.levels.size() == 2; }));
        bus.MicrophoneQuitChannel.send(true);
        waitGroup.wait();
        std::vector<int> traffic;
        for (const auto& request : environment.recognizer) {
            traffic.push_back(request.Buffer.empty()
                                  ? 0
                                  : static_cast<std::int16_t>(request.Buffer[0] | (request.Buffer[1] << 8)));
        }
        EXPECT_EQ(traffic, c.traffic);
    }
}

// The toolbar hears of a level only when it differs from the one it shows; the utterance flag
// counts as part of it, since the meter is drawn differently inside an utterance.
TEST(MicrophoneBusEnvironment, SendsALevelOnlyWhenItChanges) {
    struct Step {
        int amplitude;
        bool isUtterance;
        bool sent;
    };
    const Step steps[] = {{0, false, true}, {0, false, false}, {0, false, false}, {120, false, true},
                          {120, true, true}, {120, true, false}, {0, false, true}, {0, false, false}};
    messaging::Bus bus;
    const settings::DynamicSettings dynamicSettings(100, 500);
    BusEnvironment environment(bus, dynamicSettings);
    for (const auto& step : steps) {
        environment.updateAmplitude(step.amplitude, step.isUtterance);
        const auto received = bus.MicrophoneLevelChannel.tryReceive();
        EXPECT_EQ(received.has_value(), step.sent) << step.amplitude << " " << step.isUtterance;
        if (received) {
            EXPECT_EQ(*received, (messaging::MicrophoneLevel{step.amplitude, step.isUtterance}));
        }
    }
}

}  // namespace
}  // namespace voxmere::microphone
