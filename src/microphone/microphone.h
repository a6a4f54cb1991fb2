#pragma once
// The microphone service: reads the default input device while switched on and feeds the
// recognizer one utterance at a time. It starts switched off; the recognizer switches it on once
// its engine is ready.

#include <cstdint>
#include <memory>

#include "messaging/bus.h"
#include "messaging/wait_group.h"
#include "microphone/audio_source.h"
#include "microphone/environment.h"
#include "settings/dynamic.h"
#include "settings/settings.h"

namespace voxmere::microphone {

// What the service takes from the settings at start.
struct MicrophoneSettings {
    // The format the chosen recognizer takes.
    settings::AudioDataFormatType audioFormat = settings::AudioDataFormatInt16;
    std::int64_t threshold = 0;
    std::int64_t utteranceGapMilliseconds = 0;
};

// The service on the default input device; it listens on the bus's MicrophoneChannel and
// MicrophoneQuitChannel and sends on the bus. The dynamic settings must outlive the task.
void Start(messaging::Bus& bus, messaging::WaitGroup& waitGroup, const MicrophoneSettings& settings,
           const settings::DynamicSettings& dynamicSettings);

// The same task on another audio source, sending through another environment (which must
// outlive the task); it still listens on the bus.
void Start(messaging::Bus& bus, messaging::WaitGroup& waitGroup, const MicrophoneSettings& settings,
           std::unique_ptr<AudioSource> source, Environment& environment);

}  // namespace voxmere::microphone
