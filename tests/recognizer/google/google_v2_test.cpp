// The Google Speech V2 back end against the fake service: the recognizer resource is fetched,
// created or updated before readiness, each utterance's words reach the interpreter through the
// selection, and every start failure shows its text.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <google/protobuf/text_format.h>
#include <google/protobuf/util/field_mask_util.h>

#include "fake_speech_service.h"
#include "messaging/bus.h"
#include "recognizer/factory.h"
#include "recognizer/recognizer.h"
#include "settings/settings.h"
#include "support/eventually.h"

namespace voxmere::recognizer {
namespace {

using namespace std::chrono_literals;
using testing::FakeSpeechService;
using testing::TestCredentials;
using testing::V2Script;
namespace speech_v2 = testing::speech_v2;

const std::string fullName = "projects/test-project-7/locations/global/recognizers/voxmere-recognizer";

speech_v2::Recognizer resource(const std::string& model, const std::vector<std::string>& languages) {
    speech_v2::Recognizer recognizer;
    recognizer.set_name(fullName);
    recognizer.mutable_default_recognition_config()->set_model(model);
    for (const std::string& language : languages) {
        recognizer.mutable_default_recognition_config()->add_language_codes(language);
    }
    return recognizer;
}

// A resource as an older client made it: model and languages in the deprecated top-level fields
// (their accessors are marked deprecated, so the text form sets them).
speech_v2::Recognizer olderResource(const std::string& fields) {
    speech_v2::Recognizer recognizer;
    EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(fields, &recognizer)) << fields;
    recognizer.set_name(fullName);
    recognizer.set_display_name("made elsewhere");
    return recognizer;
}

// The deprecated top-level fields in text form; empty when both are.
std::string deprecatedFields(const speech_v2::Recognizer& recognizer) {
    google::protobuf::FieldMask deprecated;
    deprecated.add_paths("model");
    deprecated.add_paths("language_codes");
    speech_v2::Recognizer kept;
    google::protobuf::util::FieldMaskUtil::MergeMessageTo(recognizer, deprecated, {}, &kept);
    return kept.ShortDebugString();
}

speech_v2::StreamingRecognizeResponse v2Response(const std::vector<std::string>& firstTranscripts) {
    speech_v2::StreamingRecognizeResponse response;
    for (const std::string& transcript : firstTranscripts) {
        auto& result = *response.add_results();
        if (!transcript.empty()) result.add_alternatives()->set_transcript(transcript);
    }
    return response;
}

class GoogleV2Test : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("GOOGLE_APPLICATION_CREDENTIALS", credentials_->serviceAccountFile.c_str(), 1);
        service_ = std::make_unique<FakeSpeechService>(*credentials_);
        recognizerSettings_.Recognizer = "google_v2";
        recognizerSettings_.GoogleV2RecognizerConfig = {.Endpoint = service_->endpoint()};
    }

    void TearDown() override {
        stop();
    }

    void start() {
        NewRecognizer(recognizerSettings_)->Start(bus_, waitGroup_);
        running_ = true;
    }

    // The quit signal waits for its receiver: sent only to a running task.
    void stop() {
        if (!running_) return;
        bus_.RecognizerQuitChannel.send(true);
        waitGroup_.wait();
        running_ = false;
    }

    void expectReady() {
        const auto ready = bus_.UiChannel.receiveFor(10s);
        ASSERT_TRUE(ready);
        EXPECT_EQ(ready->Text, "\nGoogle Cloud Speech-to-Text V2 is ready.");
        const auto microphone = bus_.MicrophoneChannel.receiveFor(5s);
        ASSERT_TRUE(microphone);
        EXPECT_EQ(microphone->Type, messaging::MicrophoneRequestType_MicrophoneOn);
        const auto uiMicrophone = bus_.UiChannel.receiveFor(5s);
        ASSERT_TRUE(uiMicrophone);
        EXPECT_EQ(uiMicrophone->Type, messaging::UiRequestType_MicrophoneOn);
    }

    const TestCredentials* credentials_ = &testing::testCredentials();
    std::unique_ptr<FakeSpeechService> service_;
    messaging::Bus bus_{1000};
    messaging::WaitGroup waitGroup_;
    bool running_ = false;
    settings::SettingsData recognizerSettings_;
};

TEST_F(GoogleV2Test, TheResourceIsBroughtToTheModelAndLanguageBeforeReadiness) {
    struct Case {
        std::string name;
        std::optional<speech_v2::Recognizer> stored;
        int pollsBeforeDone;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases{
        {"missing", std::nullopt, 0,
         {"get " + fullName, "create projects/test-project-7/locations/global voxmere-recognizer"}},
        {"missing, slow to create", std::nullopt, 2,
         {"get " + fullName, "create projects/test-project-7/locations/global voxmere-recognizer",
          "poll operations/2", "poll operations/2"}},
        {"another model", resource("latest_long", {"en-US"}), 0, {"get " + fullName, "update"}},
        {"two languages", resource("latest_short", {"en-US", "de-DE"}), 1,
         {"get " + fullName, "update", "poll operations/2"}},
        {"as wanted", resource("latest_short", {"en-US"}), 0, {"get " + fullName}},
        {"made by an older client", olderResource(R"(model: "latest_long" language_codes: ["en-US", "de-DE"])"), 0,
         {"get " + fullName, "update"}},
        {"deprecated fields beside the wanted configuration",
         olderResource(R"(model: "latest_long" language_codes: "de-DE" )"
                       R"(default_recognition_config { model: "latest_short" language_codes: "en-US" })"),
         0, {"get " + fullName, "update"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service_ = std::make_unique<FakeSpeechService>(*credentials_);
        recognizerSettings_.GoogleV2RecognizerConfig.Endpoint = service_->endpoint();
        service_->v2().script(V2Script{.recognizer = c.stored, .pollsBeforeDone = c.pollsBeforeDone});
        start();
        expectReady();
        const testing::V2Record record = service_->v2().record();
        EXPECT_EQ(record.calls, c.calls);
        if (c.calls.size() > 1) {
            const auto& config = record.written.default_recognition_config();
            EXPECT_EQ(config.model(), "latest_short");
            ASSERT_EQ(config.language_codes_size(), 1);
            EXPECT_EQ(config.language_codes(0), "en-US");
            if (!c.stored) {
                EXPECT_EQ(record.written.display_name(), "voxmere-recognizer");
            }
        }
        // What the service holds in the end: the wanted configuration and nothing in the
        // deprecated fields that could contradict it; the rest of the resource untouched.
        ASSERT_TRUE(record.stored);
        const speech_v2::Recognizer& held = *record.stored;
        EXPECT_EQ(held.default_recognition_config().model(), "latest_short");
        EXPECT_EQ(std::vector<std::string>(held.default_recognition_config().language_codes().begin(),
                                           held.default_recognition_config().language_codes().end()),
                  std::vector<std::string>{"en-US"});
        EXPECT_EQ(deprecatedFields(held), "");
        if (c.stored) {
            EXPECT_EQ(held.display_name(), c.stored->display_name());
        }
        stop();
    }
}

TEST_F(GoogleV2Test, StartFailuresKeepTheProgramUpWithTheirText) {
    const grpc::Status denied(grpc::StatusCode::PERMISSION_DENIED, "no");
    struct Case {
        V2Script script;
        std::string text;
    };
    const std::vector<Case> cases{
        {V2Script{.getStatus = denied},
         "Recognizer error getting Google recognizer: rpc error: code = PermissionDenied desc = no"},
        {V2Script{.createStatus = denied},
         "Recognizer error creating Google recognizer: rpc error: code = PermissionDenied desc = no"},
        {V2Script{.operationError = "quota"}, "Recognizer error for create operation: code: 9 message: \"quota\""},
        {V2Script{.recognizer = resource("latest_long", {"en-US"}), .updateStatus = denied},
         "Recognizer error updating Google recognizer: rpc error: code = PermissionDenied desc = no"},
        {V2Script{.recognizer = resource("latest_long", {"en-US"}), .operationError = "busy", .pollsBeforeDone = 1},
         "Recognizer error for update operation: code: 9 message: \"busy\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        service_->v2().script(c.script);
        start();
        const auto failure = bus_.MasterChannel.receiveFor(10s);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->Type, messaging::MasterRequestType_StartFailure);
        EXPECT_EQ(failure->Text, c.text);
        EXPECT_EQ(bus_.MicrophoneChannel.size(), 0u);
        stop();
    }
}

TEST_F(GoogleV2Test, TheProjectComesFromTheSettingOrTheCredentials) {
    service_->v2().script(V2Script{.recognizer = resource("latest_short", {"en-US"})});
    recognizerSettings_.GoogleV2RecognizerConfig.Project = "other-project";
    start();
    expectReady();
    EXPECT_EQ(service_->v2().record().calls,
              std::vector<std::string>{"get projects/other-project/locations/global/recognizers/voxmere-recognizer"});
}

TEST_F(GoogleV2Test, TheWordsOfAllResultsAreOneUtteranceThroughTheSelection) {
    service_->v2().script(V2Script{.recognizer = resource("latest_short", {"en-US"}),
                                   .responses = {v2Response({"Scroll  Down", ""}), v2Response({"NOW"})}});
    start();
    expectReady();
    for (int i = 0; i < 3; ++i) {
        bus_.RecognizerChannel.send(messaging::RecognizerRequest{.Type = messaging::RecognizerRequestType_Buffer,
                                                                 .Buffer = std::vector<std::uint8_t>(3200, 7)});
    }
    bus_.RecognizerChannel.send(messaging::RecognizerRequest{.Type = messaging::RecognizerRequestType_Buffer});
    const auto info = bus_.UiChannel.receiveFor(10s);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->Type, messaging::UiRequestType_UtteranceInfo);
    EXPECT_TRUE(info->Text.starts_with("\n1. Recognizer (")) << info->Text;
    EXPECT_TRUE(info->Text.ends_with("ms): \"scroll down now\" -> ")) << info->Text;
    const auto heard = bus_.InterpreterChannel.receiveFor(5s);
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->Utterance, "scroll down now");

    const testing::V2Record record = service_->v2().record();
    ASSERT_EQ(record.configs.size(), 1u);
    const speech_v2::StreamingRecognizeRequest& config = record.configs[0];
    EXPECT_EQ(config.recognizer(), fullName);
    const auto& decoding = config.streaming_config().config().explicit_decoding_config();
    EXPECT_EQ(decoding.encoding(), speech_v2::ExplicitDecodingConfig::LINEAR16);
    EXPECT_EQ(decoding.sample_rate_hertz(), 16000);
    EXPECT_EQ(decoding.audio_channel_count(), 1);
    EXPECT_TRUE(config.streaming_config().config().has_features());
    ASSERT_EQ(config.streaming_config().config().adaptation().phrase_sets_size(), 1);
    const auto& phrases = config.streaming_config().config().adaptation().phrase_sets(0).inline_phrase_set();
    EXPECT_EQ(phrases.boost(), 20.0f);
    EXPECT_EQ(phrases.phrases_size(), 0);
    EXPECT_EQ(record.audioSizes, std::vector<std::size_t>(3, 3200));
}

// A service that takes a minute to answer does not hold the quit.
TEST_F(GoogleV2Test, QuitEndsTheWaitForAnAnswerAtOnce) {
    service_->v2().script(V2Script{.recognizer = resource("latest_short", {"en-US"}), .answerDelay = 60s});
    start();
    expectReady();
    bus_.RecognizerChannel.send(messaging::RecognizerRequest{.Type = messaging::RecognizerRequestType_Buffer,
                                                             .Buffer = std::vector<std::uint8_t>(3200, 7)});
    bus_.RecognizerChannel.send(messaging::RecognizerRequest{.Type = messaging::RecognizerRequestType_Buffer});
    ASSERT_TRUE(support::eventually([&] { return service_->v2().record().halfClosed == 1; }));
    const auto quitAt = std::chrono::steady_clock::now();
    stop();
    EXPECT_LT(std::chrono::steady_clock::now() - quitAt, 1s);
    EXPECT_EQ(bus_.ErrorChannel.size(), 0u);
}

}  // namespace
}  // namespace voxmere::recognizer
