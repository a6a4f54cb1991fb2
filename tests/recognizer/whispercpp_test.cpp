// The whisper.cpp back end through the real library with a generated "scripted" model whose
// transcript is always "scroll down", whatever the audio. This proves the plumbing (loading,
// readiness, gathering float audio, transcription, selection, hand-over), not recognition.

#include <gtest/gtest.h>
#include <whisper.h>

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "engine_expectations.h"
#include "messaging/bus.h"
#include "recognizer/factory.h"
#include "recognizer/recognizer.h"
#include "recognizer/engines/whispercpp/whispercpp_api.h"
#include "settings/settings.h"

// The library cannot be made to fail a transcription with the parameters the back end fixes (its
// error returns need an abort callback, a refused allocation or parameters such as too many
// decoders), so this program is linked with --wrap=whisper_full: the wrapper passes each call on
// to the real library unless a test asks for failures, and records how many samples each call
// was given.
namespace {

std::mutex wrapMutex;
int failuresToGive = 0;
int failureCode = 0;
std::vector<int> transcribedSampleCounts;

}  // namespace

extern "C" int __real_whisper_full(whisper_context* context, whisper_full_params params,
                                   const float* samples, int count);

extern "C" int __wrap_whisper_full(whisper_context* context, whisper_full_params params,
                                   const float* samples, int count) {
    {
        std::lock_guard lock(wrapMutex);
        transcribedSampleCounts.push_back(count);
        if (failuresToGive > 0) {
            --failuresToGive;
            return failureCode;
        }
    }
    return __real_whisper_full(context, params, samples, count);
}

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

// Starts the back end with the scripted model and takes its loading and readiness messages.
void startAndAwaitReadiness(messaging::Bus& bus, messaging::WaitGroup& waitGroup) {
    {
        std::lock_guard lock(wrapMutex);
        transcribedSampleCounts.clear();
    }
    settings::SettingsData settings;
    settings.Recognizer = "whispercpp";
    settings.WhisperCppRecognizerConfig.Model = VOXMERE_TEST_WHISPER_MODEL;
    NewRecognizer(settings)->Start(bus, waitGroup);
    ASSERT_NO_FATAL_FAILURE(testing::expectLoadedAndReady(bus, "\nLoading Whisper speech recognition model...", 60s));
}

// An utterance of the given number of 100 ms buffers, then its end marker.
void sendUtterance(messaging::Bus& bus, int buffers) {
    for (int i = 0; i < buffers; ++i) bus.RecognizerChannel.send(floats(1600));
    bus.RecognizerChannel.send(floatMarker);
}

TEST(WhisperCppBackEndTest, LoadsGetsReadyAndTranscribesGatheredAudio) {
    messaging::Bus bus;
    messaging::WaitGroup waitGroup;
    ::testing::internal::CaptureStderr();  // whisper.cpp reports its loading on stderr
    startAndAwaitReadiness(bus, waitGroup);

    // A marker with nothing gathered does nothing; 16-bit buffers are not this back end's.
    bus.RecognizerChannel.send(floatMarker);
    bus.RecognizerChannel.send(messaging::RecognizerRequest{
        .Type = messaging::RecognizerRequestType_Buffer, .Buffer = std::vector<std::uint8_t>(3200)});
    bus.RecognizerChannel.send(
        messaging::RecognizerRequest{.Type = messaging::RecognizerRequestType_Buffer});
    for (int utterance = 0; utterance < 2; ++utterance) {
        // 1.5 s in 100 ms buffers: whisper.cpp refuses audio of one second or less.
        sendUtterance(bus, 15);
        ASSERT_NO_FATAL_FAILURE(testing::expectHeard(bus, "scroll down", 60s));
    }

    bus.RecognizerQuitChannel.send(true);
    waitGroup.wait();
    ::testing::internal::GetCapturedStderr();
    {
        // Each utterance alone: the audio is emptied after a transcription.
        std::lock_guard lock(wrapMutex);
        EXPECT_EQ(transcribedSampleCounts, (std::vector<int>{15 * 1600, 15 * 1600}));
    }
    EXPECT_EQ(bus.UiChannel.size(), 0u);
    EXPECT_EQ(bus.InterpreterChannel.size(), 0u);
}

// A failed transcription is reported in the history, drops the audio it was given and leaves the
// back end ready: the next utterance is transcribed on its own, not appended to the failed one.
TEST(WhisperCppBackEndTest, FailedTranscriptionDropsItsAudio) {
    messaging::Bus bus;
    messaging::WaitGroup waitGroup;
    ::testing::internal::CaptureStderr();
    startAndAwaitReadiness(bus, waitGroup);
    // The number of an utterance's history entry: "\n<number>. Recognizer (...".
    const auto heardNumber = [&bus] {
        const auto info = testing::nextUi(bus, 60s);
        EXPECT_EQ(info.Type, messaging::UiRequestType_UtteranceInfo);
        EXPECT_TRUE(info.Text.ends_with("ms): \"scroll down\" -> ")) << info.Text;
        auto heard = bus.InterpreterChannel.receiveFor(5s);
        EXPECT_TRUE(heard && heard->Utterance == "scroll down");
        return std::atoi(info.Text.c_str() + 1);
    };
    sendUtterance(bus, 15);
    const int before = heardNumber();

    {
        std::lock_guard lock(wrapMutex);
        failuresToGive = 1;
        failureCode = -6;  // what the library answers when encoding fails
    }
    sendUtterance(bus, 16);
    const auto failure = testing::nextUi(bus, 60s);
    EXPECT_EQ(failure.Type, messaging::UiRequestType_UtteranceComplete);
    EXPECT_EQ(failure.Text,
              "\nRecognizer: ERROR sending data to recognizer: Failed to send data to whisper model: -6. ");
    // With the audio dropped, a bare marker finds nothing to transcribe.
    bus.RecognizerChannel.send(floatMarker);
    sendUtterance(bus, 20);
    // The error takes no number: the next transcript follows the one before the failure.
    EXPECT_EQ(heardNumber(), before + 1);

    bus.RecognizerQuitChannel.send(true);
    waitGroup.wait();
    ::testing::internal::GetCapturedStderr();
    {
        std::lock_guard lock(wrapMutex);
        EXPECT_EQ(transcribedSampleCounts, (std::vector<int>{15 * 1600, 16 * 1600, 20 * 1600}));
    }
    EXPECT_EQ(bus.UiChannel.size(), 0u);
    EXPECT_EQ(bus.InterpreterChannel.size(), 0u);
}

// The binding on its own: each context is its own model, frees itself once, and a model that
// cannot be loaded gives the error text and leaves nothing behind (the sanitizer build checks
// both).
TEST(WhisperCppContextTest, MissingModelGivesTheErrorText) {
    ::testing::internal::CaptureStderr();
    const auto context = whispercpp::Context::Load("no/such/ggml-model.bin");
    ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(context);
    EXPECT_EQ(context.error().message(), "Failed to load whisper model: 1");
}

TEST(WhisperCppContextTest, ContextsAreIndependentAndMoveTheirModel) {
    ::testing::internal::CaptureStderr();
    auto first = whispercpp::Context::Load(VOXMERE_TEST_WHISPER_MODEL);
    auto second = whispercpp::Context::Load(VOXMERE_TEST_WHISPER_MODEL);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->Segments().empty());

    EXPECT_FALSE(first->SendData(floats(15 * 1600).BufferFloat32));
    const std::vector<std::string> segments = first->Segments();
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_NE(segments[0].find("scroll down"), std::string::npos) << segments[0];
    // The other model saw nothing.
    EXPECT_TRUE(second->Segments().empty());

    // The context moved in frees the one it replaces; the moved one keeps its transcript.
    *second = std::move(*first);
    EXPECT_EQ(second->Segments(), segments);
    whispercpp::Context third = std::move(*second);
    EXPECT_FALSE(third.SendData(floats(12 * 1600).BufferFloat32));
    EXPECT_EQ(third.Segments(), segments);
    ::testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace voxmere::recognizer
