#pragma once
// Where the microphone service gets its audio: the default input device through PortAudio, or a
// scripted source in tests.

#include <cstdint>
#include <memory>
#include <span>

#include "error/error.h"
#include "messaging/channel.h"

namespace voxmere::microphone {

class AudioSource {
public:
    virtual ~AudioSource() = default;
    // Initialises the audio library and opens the default input device: 1 channel, 16-bit,
    // 16000 samples per second, one buffer per read.
    virtual MaybeError open() = 0;
    virtual MaybeError start() = 0;
    // Waits until a read would not wait, or until the waiter is notified first (the service's
    // requests and quit signal notify it): true when a read is due. Sources whose read itself
    // waits for the device answer true at once.
    virtual bool waitForBuffer(messaging::Waiter& interrupt) {
        (void)interrupt;
        return true;
    }
    // Blocks until the buffer is full.
    virtual MaybeError read(std::span<std::int16_t> buffer) = 0;
    // Closes the stream (if open) and finishes the audio library.
    virtual void close() = 0;
};

// The default input device through PortAudio, with buffers of `framesPerBuffer` samples.
std::unique_ptr<AudioSource> makePortAudioSource(int framesPerBuffer);

}  // namespace voxmere::microphone
