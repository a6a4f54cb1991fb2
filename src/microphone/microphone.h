#pragma once
// The microphone service: reads the default input device while switched on and feeds the
// recognizer one utterance at a time. It starts switched off; the recognizer switches it on once
// its engine is ready.

#include <memory>

#include "messaging/bus.h"
#include "messaging/wait_group.h"
#include "microphone/audio_source.h"
#include "microphone/environment.h"

namespace voxmere::microphone {

// The service on the default input device; it listens on the bus's MicrophoneChannel and
// MicrophoneQuitChannel and sends on the bus.
void Start(messaging::Bus& bus, messaging::WaitGroup& waitGroup);

// The same task on another audio source, sending through another environment (which must
// outlive the task); it still listens on the bus.
void Start(messaging::Bus& bus, messaging::WaitGroup& waitGroup, std::unique_ptr<AudioSource> source,
           Environment& environment);

}  // namespace voxmere::microphone
