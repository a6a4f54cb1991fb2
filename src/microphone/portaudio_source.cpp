#include <portaudio.h>

#include "microphone/audio_source.h"
#include "settings/settings.h"

namespace voxmere::microphone {
namespace {

Error paError(PaError code) { return Error(Pa_GetErrorText(code)); }

class PortAudioSource final : public AudioSource {
public:
    explicit PortAudioSource(int framesPerBuffer) : framesPerBuffer_(framesPerBuffer) {}
    ~PortAudioSource() override { close(); }

    MaybeError open() override {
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
                                             static_cast<unsigned long>(framesPerBuffer_),
                                             paNoFlag, nullptr, nullptr);
        if (result != paNoError) {
            Pa_Terminate();
            return paError(result);
        }
        stream_ = stream;
        return std::nullopt;
    }

    MaybeError start() override {
        if (!stream_) return Error("no stream");
        const PaError result = Pa_StartStream(stream_);
        if (result != paNoError) return paError(result);
        return std::nullopt;
    }

    MaybeError read(std::span<std::int16_t> buffer) override {
        if (!stream_) return Error("no stream");
        // An input overflow counts as a failure too: the audio has a hole.
        const PaError result =
            Pa_ReadStream(stream_, buffer.data(), static_cast<unsigned long>(buffer.size()));
        if (result != paNoError) return paError(result);
        return std::nullopt;
    }

    void close() override {
        if (!stream_) return;
        Pa_CloseStream(stream_);
        stream_ = nullptr;
        Pa_Terminate();
    }

private:
    const int framesPerBuffer_;
    PaStream* stream_ = nullptr;
};

}  // namespace

std::unique_ptr<AudioSource> makePortAudioSource(int framesPerBuffer) {
    return std::make_unique<PortAudioSource>(framesPerBuffer);
}

}  // namespace voxmere::microphone
