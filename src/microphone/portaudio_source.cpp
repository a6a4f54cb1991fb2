#include <portaudio.h>

#include <condition_variable>
#include <mutex>

#include "microphone/audio_source.h"
#include "microphone/sample_ring.h"
#include "microphone/sound_library_messages.h"
#include "settings/settings.h"

namespace voxmere::microphone {
namespace {

Error paError(PaError code) { return Error(Pa_GetErrorText(code)); }

// How many buffers the device may deliver ahead of the microphone task before audio is lost:
// a second, for a task held up sending to a busy queue.
constexpr int BuffersAhead = 10;

// The device delivers each buffer to a callback, which queues it and wakes the microphone task.
// The task waits for the buffer and for its own requests at once, so a quit or a switch-off is
// taken at once rather than after the rest of a 100 ms read.
class PortAudioSource final : public AudioSource {
public:
    explicit PortAudioSource(int framesPerBuffer)
        : framesPerBuffer_(framesPerBuffer), ring_(static_cast<std::size_t>(framesPerBuffer) * BuffersAhead) {}
    ~PortAudioSource() override { close(); }

    MaybeError open() override {
        silenceSoundLibraryMessages();
        // A failed initialisation shows up as an open error below.
        (void)Pa_Initialize();
        const PaDeviceIndex device = Pa_GetDefaultInputDevice();
        if (device == paNoDevice) {
            Pa_Terminate();
            return paError(paInvalidDevice);
        }
        const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
        PaStreamParameters input{};
        input.device = device;
        input.channelCount = 1;
        input.sampleFormat = paInt16;
        input.suggestedLatency = info ? info->defaultHighInputLatency : 0;
        input.hostApiSpecificStreamInfo = nullptr;
        PaStream* stream = nullptr;
        const PaError result = Pa_OpenStream(&stream, &input, nullptr, settings::AudioSampleRate,
                                             static_cast<unsigned long>(framesPerBuffer_), paNoFlag,
                                             &PortAudioSource::onAudio, this);
        if (result != paNoError) {
            Pa_Terminate();
            return paError(result);
        }
        Pa_SetStreamFinishedCallback(stream, &PortAudioSource::onFinished);
        stream_ = stream;
        return std::nullopt;
    }

    MaybeError start() override {
        if (!stream_) return Error("no stream");
        {
            std::lock_guard lock(mutex_);
            ring_.clear();
            failure_ = paNoError;
            running_ = true;
        }
        const PaError result = Pa_StartStream(stream_);
        if (result != paNoError) {
            std::lock_guard lock(mutex_);
            running_ = false;
            return paError(result);
        }
        return std::nullopt;
    }

    bool waitForBuffer(messaging::Waiter& interrupt) override {
        {
            std::lock_guard lock(mutex_);
            if (dueLocked()) return true;
            interrupt_ = &interrupt;
        }
        interrupt.waitUntil(std::nullopt);
        std::lock_guard lock(mutex_);
        interrupt_ = nullptr;
        return dueLocked();
    }

    MaybeError read(std::span<std::int16_t> buffer) override {
        std::unique_lock lock(mutex_);
        if (!stream_ || !running_) return Error("no stream");
        arrived_.wait(lock, [&] { return failure_ != paNoError || ring_.size() >= buffer.size(); });
        // A lost buffer counts as a failure too: the audio has a hole.
        if (failure_ != paNoError) return paError(failure_);
        ring_.pop(buffer);
        return std::nullopt;
    }

    void close() override {
        if (!stream_) return;
        {
            std::lock_guard lock(mutex_);
            running_ = false;
        }
        Pa_CloseStream(stream_);
        stream_ = nullptr;
        Pa_Terminate();
    }

private:
    bool dueLocked() const {
        return !running_ || failure_ != paNoError || ring_.size() >= static_cast<std::size_t>(framesPerBuffer_);
    }

    // Runs on the audio library's thread.
    static int onAudio(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
                       PaStreamCallbackFlags flags, void* self) {
        auto& source = *static_cast<PortAudioSource*>(self);
        std::lock_guard lock(source.mutex_);
        const bool lost = input == nullptr || (flags & paInputOverflow) != 0 ||
                          !source.ring_.push({static_cast<const std::int16_t*>(input), frames});
        if (lost && source.failure_ == paNoError) source.failure_ = paInputOverflowed;
        source.wakeLocked();
        return paContinue;
    }

    // The stream ended without being closed: the device or the sound server went away.
    static void onFinished(void* self) {
        auto& source = *static_cast<PortAudioSource*>(self);
        std::lock_guard lock(source.mutex_);
        if (source.running_ && source.failure_ == paNoError) source.failure_ = paUnanticipatedHostError;
        source.wakeLocked();
    }

    void wakeLocked() {
        arrived_.notify_all();
        if (interrupt_) interrupt_->notify();
    }

    const int framesPerBuffer_;
    PaStream* stream_ = nullptr;
    std::mutex mutex_;
    std::condition_variable arrived_;
    SampleRing ring_;
    PaError failure_ = paNoError;
    bool running_ = false;
    messaging::Waiter* interrupt_ = nullptr;
};

}  // namespace

std::unique_ptr<AudioSource> makePortAudioSource(int framesPerBuffer) {
    return std::make_unique<PortAudioSource>(framesPerBuffer);
}

}  // namespace voxmere::microphone
