// The Vosk back end through the real library with a tiny generated model that only tells a loud
// stretch from silence and calls it "open". This proves the plumbing (loading, readiness,
// feeding audio, final result, selection, hand-over), not recognition quality.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine_expectations.h"
#include "messaging/bus.h"
#include "recognizer/factory.h"
#include "recognizer/recognizer.h"
#include "recognizer/engines/vosk/vosk_api.h"
#include "recognizer/engines/vosk/vosk_result.h"
#include "settings/settings.h"

namespace voxmere::recognizer {
namespace {

using namespace std::chrono_literals;

// 100 ms of 16-bit little-endian audio: a 440 Hz tone, or silence.
messaging::RecognizerRequest buffer(bool loud) {
    messaging::RecognizerRequest request{.Type = messaging::RecognizerRequestType_Buffer};
    request.Buffer.resize(3200);
    for (int i = 0; i < 1600; ++i) {
        const double angle = 2 * std::numbers::pi * 440.0 * i / 16000.0;
        const auto sample = static_cast<std::int16_t>(loud ? 10000 * std::sin(angle) : 0);
        const auto bits = static_cast<std::uint16_t>(sample);
        request.Buffer[2 * i] = static_cast<std::uint8_t>(bits & 0xff);
        request.Buffer[2 * i + 1] = static_cast<std::uint8_t>(bits >> 8);
    }
    return request;
}

void sendUtterance(messaging::Bus& bus) {
    for (int i = 0; i < 5; ++i) bus.RecognizerChannel.send(buffer(false));
    for (int i = 0; i < 5; ++i) bus.RecognizerChannel.send(buffer(true));
    for (int i = 0; i < 5; ++i) bus.RecognizerChannel.send(buffer(false));
    bus.RecognizerChannel.send(
        messaging::RecognizerRequest{.Type = messaging::RecognizerRequestType_Buffer});
}

TEST(VoskBackEndTest, LoadsGetsReadyAndHandsOverEachUtterance) {
    settings::SettingsData settings;
    settings.Recognizer = "vosk";
    settings.VoskRecognizerConfig.Model = VOXMERE_TEST_VOSK_MODEL;
    messaging::Bus bus;
    messaging::WaitGroup waitGroup;
    NewRecognizer(settings)->Start(bus, waitGroup);

    ASSERT_NO_FATAL_FAILURE(
        testing::expectLoadedAndReady(bus, "\nLoading Vosk speech recognition model, this may take a minute...", 20s));

    // Requests of other types are ignored; one recognizer serves utterance after utterance.
    bus.RecognizerChannel.send(messaging::RecognizerRequest{
        .Type = messaging::RecognizerRequestType_BufferFloat32, .BufferFloat32 = {0.5f}});
    for (int utterance = 0; utterance < 2; ++utterance) {
        sendUtterance(bus);
        ASSERT_NO_FATAL_FAILURE(testing::expectHeard(bus, "open", 20s));
    }

    bus.RecognizerQuitChannel.send(true);
    waitGroup.wait();
    EXPECT_EQ(bus.UiChannel.size(), 0u);
    EXPECT_EQ(bus.RecognizerChannel.size(), 0u);
}

// With endUtteranceOnCommand the back end reads Vosk's partial result after every buffer and tells
// the microphone once the words are one argument-free command; switched off it never does.
TEST(VoskBackEndTest, TellsTheMicrophoneWhenThePartialResultIsACompleteCommand) {
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        settings::SettingsData settings;
        settings.Recognizer = "vosk";
        settings.VoskRecognizerConfig.Model = VOXMERE_TEST_VOSK_MODEL;
        settings.EndUtteranceOnCommand = enabled;
        messaging::Bus bus;
        messaging::WaitGroup waitGroup;
        NewRecognizer(settings)->Start(bus, waitGroup);
        ASSERT_NO_FATAL_FAILURE(
            testing::expectLoadedAndReady(bus, "\nLoading Vosk speech recognition model, this may take a minute...", 20s));
        auto vocabulary = std::make_shared<messaging::SpeechVocabulary>();
        vocabulary->commands.push_back({.phrase = "open"});
        bus.RecognizerChannel.send({.Type = messaging::RecognizerRequestType_VocabularyUpdate,
                                    .ActiveVocabulary = vocabulary});
        // The first utterance ends as the microphone would end it; the word counts in the second.
        sendUtterance(bus);
        ASSERT_NO_FATAL_FAILURE(testing::expectHeard(bus, "open", 20s));
        while (bus.CommandHeardChannel.tryReceive()) {
        }
        for (int i = 0; i < 3; ++i) bus.RecognizerChannel.send(buffer(false));
        for (int i = 0; i < 6; ++i) bus.RecognizerChannel.send(buffer(true));
        for (int i = 0; i < 2; ++i) bus.RecognizerChannel.send(buffer(false));
        bus.RecognizerChannel.send(messaging::RecognizerRequest{.Type = messaging::RecognizerRequestType_Buffer});
        // Once the utterance is heard, every buffer of it has been fed.
        ASSERT_NO_FATAL_FAILURE(testing::expectHeard(bus, "open", 20s));
        const auto heard = bus.CommandHeardChannel.tryReceive();
        if (enabled) {
            ASSERT_TRUE(heard);
            EXPECT_EQ(heard->utterance, 1);
            EXPECT_GT(heard->buffers, 3);
            EXPECT_LE(heard->buffers, 11);
        } else {
            EXPECT_FALSE(heard);
        }
        bus.RecognizerQuitChannel.send(true);
        waitGroup.wait();
    }
}

// The wrapper on its own: a model that cannot be loaded gives the error text and leaves nothing
// behind, and each handle is freed once, the recognizer's reference on its model included (the
// sanitizer build checks both).
TEST(VoskWrapperTest, MissingModelGivesTheErrorText) {
    vosk::SetLogLevel(-3);
    const auto model = vosk::Model::NewModel("no/such/vosk-model");
    ASSERT_FALSE(model);
    EXPECT_EQ(model.error().message(), "vosk: cannot load model from no/such/vosk-model");
}

TEST(VoskWrapperTest, RecognizerKeepsWorkingAfterItsModelIsFreed) {
    vosk::SetLogLevel(-3);
    auto model = vosk::Model::NewModel(VOXMERE_TEST_VOSK_MODEL);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->FindWord("open"), 1);
    EXPECT_EQ(model->FindWord("close"), -1);

    auto created = vosk::Recognizer::NewRecognizer(*model, 16000.0);
    ASSERT_TRUE(created);
    vosk::Recognizer recognizer = std::move(created).value();
    recognizer.SetMaxAlternatives(5);
    {
        // The program's own reference on the model ends here; the recognizer holds another.
        const vosk::Model freed = std::move(model).value();
    }

    for (const bool loud : {false, false, false, false, false, true, true, true, true, true, false,
                            false, false, false, false}) {
        recognizer.AcceptWaveform(buffer(loud).Buffer);
    }
    const std::vector<response> responses = parseVoskFinalResult(recognizer.FinalResult());
    ASSERT_FALSE(responses.empty());
    EXPECT_EQ(responses[0].text, "open");
}

}  // namespace
}  // namespace voxmere::recognizer
