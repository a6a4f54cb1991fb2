// Stands in for PortAudio in a build made without it: every open fails with a clear message.
#include "microphone/audio_source.h"

namespace voxmere::microphone {
namespace {

class UnavailableSource final : public AudioSource {
public:
    MaybeError open() override { return Error("audio capture is not available in this build"); }
    MaybeError start() override { return open(); }
    MaybeError read(std::span<std::int16_t>) override { return open(); }
    void close() override {}
};

}  // namespace

std::unique_ptr<AudioSource> makePortAudioSource(int) { return std::make_unique<UnavailableSource>(); }

}  // namespace voxmere::microphone
