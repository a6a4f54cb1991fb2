// The whisper.cpp back end through the real library with a generated "scripted" model whose
// transcript is always "scroll down", whatever the audio. This proves the plumbing (loading,
// readiness, gathering float audio, transcription, selection, hand-over), not recognition.

#include <gtest/gtest.h>

#include <cmath>

#include "engine_expectations.h"
#include "messaging/channels.h"
#include "recognizer/factory.h"
#include "recognizer/recognizer.h"
#include "settings/settings.h"

namespace voxmere::recognizer {
namespace {

using namespace std::chrono_literals;

messaging::RecognizerRequest floats(int count) {
    messaging::RecognizerRequest request{.Type = messaging::RecognizerRequestType_BufferFloat32};
    request.BufferFloat32.resize(count);
    for (int i = 0; i < count; ++i) request.BufferFloat32[i] = 0.3f * std::sin(0.17f * i);
    return request;
}

const messaging::RecognizerRequest floatMarker{
    .Type = messaging::RecognizerRequestType_BufferFloat32};

TEST(WhisperCppBackEndTest, LoadsGetsReadyAndTranscribesGatheredAudio) {
    settings::Settings.WhisperCppRecognizerConfig.Model = VOXMERE_TEST_WHISPER_MODEL;
    setBiases({});
    messaging::WaitGroup waitGroup;
    ::testing::internal::CaptureStderr();  // whisper.cpp reports its loading on stderr
    NewRecognizer("whispercpp")->Start(waitGroup);

    ASSERT_NO_FATAL_FAILURE(testing::expectLoadedAndReady("\nLoading Whisper speech recognition model...", 60s));

    // A marker with nothing gathered does nothing; 16-bit buffers are not this back end's.
    messaging::RecognizerChannel.send(floatMarker);
    messaging::RecognizerChannel.send(messaging::RecognizerRequest{
        .Type = messaging::RecognizerRequestType_Buffer, .Buffer = std::vector<std::uint8_t>(3200)});
    messaging::RecognizerChannel.send(
        messaging::RecognizerRequest{.Type = messaging::RecognizerRequestType_Buffer});
    for (int utterance = 0; utterance < 2; ++utterance) {
        // 1.5 s in 100 ms buffers: whisper.cpp refuses audio of one second or less.
        for (int i = 0; i < 15; ++i) messaging::RecognizerChannel.send(floats(1600));
        messaging::RecognizerChannel.send(floatMarker);
        ASSERT_NO_FATAL_FAILURE(testing::expectHeard("scroll down", 60s));
    }

    messaging::RecognizerQuitChannel.send(true);
    waitGroup.wait();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(messaging::UiChannel.size(), 0u);
    EXPECT_EQ(messaging::InterpreterChannel.size(), 0u);
}

}  // namespace
}  // namespace voxmere::recognizer
