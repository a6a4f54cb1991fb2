// The real PortAudio source (MME) through the microphone service, as the Windows program runs it.
// Under wine on a machine without sound hardware there is no capture device: turning the
// microphone on must then be the fatal open error that ends the program, not a crash or a hang.
// Where a device exists, audio levels arrive instead.

#include <gtest/gtest.h>

#include <string>

#include "messaging/bus.h"
#include "messaging/wait_group.h"
#include "microphone/microphone.h"
#include "microphone/segmenter.h"
#include "settings/settings.h"
#include "recording_environment.h"

namespace voxmere::microphone {
namespace {

TEST(PortAudioWindows, TurningOnOpensTheDefaultDeviceOrFailsWithTheOpenError) {
    const MicrophoneSettings microphoneSettings{
        .audioFormat = settings::AudioDataFormatInt16, .threshold = 1000, .utteranceGapMilliseconds = 500};
    messaging::Bus bus;
    testing::RecordingEnvironment environment;
    messaging::WaitGroup waitGroup;
    Start(bus, waitGroup, microphoneSettings, makePortAudioSource(bufferLength), environment);

    bus.MicrophoneChannel.send(
        messaging::MicrophoneRequest{.Type = messaging::MicrophoneRequestType_MicrophoneOn});
    const bool answered = environment.waitUntil([](auto& e) { return !e.errors.empty() || !e.levels.empty(); });
    bus.MicrophoneQuitChannel.send(true);
    waitGroup.wait();

    ASSERT_TRUE(answered) << "turning the microphone on neither failed nor delivered audio";
    const auto errors = environment.locked([](auto& e) { return e.errors; });
    if (!errors.empty()) {
        ASSERT_EQ(errors.size(), 1u);
        const std::string prefix = "Microphone: open error: ";
        ASSERT_EQ(errors[0].rfind(prefix, 0), 0u) << errors[0];
        // PortAudio's own words follow, so that the user learns why.
        EXPECT_GT(errors[0].size(), prefix.size()) << errors[0];
    } else {
        EXPECT_FALSE(environment.locked([](auto& e) { return e.levels.empty(); }));
    }
}

}  // namespace
}  // namespace voxmere::microphone
