// The Google Speech V1 back end against the fake service on 127.0.0.1 over TLS, with a freshly
// made service-account file: what the service receives, what the history and the interpreter
// get, and every per-utterance failure text.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fake_speech_service.h"
#include "support/eventually.h"
#include "support/temporary_directory.h"
#include "messaging/bus.h"
#include "recognizer/factory.h"
#include "recognizer/recognizer.h"
#include "settings/settings.h"

namespace voxmere::recognizer {
namespace {

using namespace std::chrono_literals;
using testing::FakeSpeechService;
using testing::TestCredentials;
using testing::V1Answer;
using testing::v1Response;

constexpr std::size_t bufferBytes = 3200;

class GoogleV1Test : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("GOOGLE_APPLICATION_CREDENTIALS", credentials_->serviceAccountFile.c_str(), 1);
        service_ = std::make_unique<FakeSpeechService>(*credentials_);
        recognizerSettings_.Recognizer = "google_v1";
        recognizerSettings_.GoogleV1RecognizerConfig = {.Model = "latest_short", .Endpoint = service_->endpoint()};
    }

    void TearDown() override {
        if (started_) {
            bus_.RecognizerQuitChannel.send(true);
            waitGroup_.wait();
        }
    }

    // Starts the back end and expects its readiness sequence.
    void startReady() {
        start();
        const auto ready = bus_.UiChannel.receiveFor(10s);
        ASSERT_TRUE(ready);
        EXPECT_EQ(ready->Type, messaging::UiRequestType_UtteranceComplete);
        EXPECT_EQ(ready->Text, "\nGoogle Cloud Speech-to-Text V1 is ready.");
        const auto microphone = bus_.MicrophoneChannel.receiveFor(5s);
        ASSERT_TRUE(microphone);
        EXPECT_EQ(microphone->Type, messaging::MicrophoneRequestType_MicrophoneOn);
        const auto uiMicrophone = bus_.UiChannel.receiveFor(5s);
        ASSERT_TRUE(uiMicrophone);
        EXPECT_EQ(uiMicrophone->Type, messaging::UiRequestType_MicrophoneOn);
    }

    void start() {
        NewRecognizer(recognizerSettings_)->Start(bus_, waitGroup_);
        started_ = true;
    }

    // An utterance of the given number of buffers, then the end marker.
    void speak(int buffers) {
        for (int i = 0; i < buffers; ++i) {
            bus_.RecognizerChannel.send(messaging::RecognizerRequest{
                .Type = messaging::RecognizerRequestType_Buffer,
                .Buffer = std::vector<std::uint8_t>(bufferBytes, static_cast<std::uint8_t>(i + 1))});
        }
        bus_.RecognizerChannel.send(messaging::RecognizerRequest{.Type = messaging::RecognizerRequestType_Buffer});
    }

    std::string nextHistoryText() {
        const auto request = bus_.UiChannel.receiveFor(10s);
        EXPECT_TRUE(request);
        return request ? request->Text : "";
    }

    // Waits until the service has seen the number of calls.
    std::vector<testing::ReceivedV1Stream> streamsAfter(std::size_t count) {
        for (int i = 0; i < 500 && service_->v1Streams().size() < count; ++i) std::this_thread::sleep_for(10ms);
        return service_->v1Streams();
    }

    const TestCredentials* credentials_ = &testing::testCredentials();
    std::unique_ptr<FakeSpeechService> service_;
    messaging::Bus bus_{1000};
    messaging::WaitGroup waitGroup_;
    bool started_ = false;
    settings::SettingsData recognizerSettings_;
};

TEST_F(GoogleV1Test, EachUtteranceIsOneCallWithTheConfigFirstAndSilenceAfterShortUtterances) {
    struct Case {
        int buffers;
        std::size_t audioRequests;  // with the trailing silence
    };
    startReady();
    const std::vector<Case> cases{{1, 11}, {29, 39}, {30, 30}, {31, 31}};
    for (const Case& c : cases) {
        speak(c.buffers);
        // The service answers nothing: the end of its stream is all the back end waits for.
    }
    const auto streams = streamsAfter(cases.size());
    ASSERT_EQ(streams.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].buffers);
        const testing::ReceivedV1Stream& stream = streams[i];
        EXPECT_TRUE(stream.configFirst);
        EXPECT_EQ(stream.configCount, 1);
        EXPECT_TRUE(stream.halfClosed);
        EXPECT_TRUE(stream.authorized);
        ASSERT_EQ(stream.audioSizes.size(), cases[i].audioRequests);
        for (std::size_t size : stream.audioSizes) EXPECT_EQ(size, bufferBytes);
        const auto& config = stream.config;
        EXPECT_EQ(config.config().encoding(), testing::speech_v1::RecognitionConfig::LINEAR16);
        EXPECT_EQ(config.config().sample_rate_hertz(), 16000);
        EXPECT_EQ(config.config().language_code(), "en-US");
        EXPECT_EQ(config.config().max_alternatives(), 5);
        ASSERT_TRUE(config.config().has_enable_spoken_punctuation());
        EXPECT_FALSE(config.config().enable_spoken_punctuation().value());
        EXPECT_EQ(config.config().model(), "latest_short");
        EXPECT_FALSE(config.single_utterance());
        EXPECT_FALSE(config.interim_results());
        EXPECT_EQ(config.config().speech_contexts_size(), 0);
        EXPECT_FALSE(config.config().enable_automatic_punctuation());
    }
}

TEST_F(GoogleV1Test, EveryResultIsItsOwnUtteranceWithTheBestAlternative) {
    service_->answerV1({V1Answer{.responses = {v1Response({{{"scroll down", 0.5f}, {"scroll town", 0.75f}},
                                                           {},
                                                           {{"go left", 0.25f}}})}}});
    startReady();
    speak(3);
    for (const char* expected : {"scroll town", "go left"}) {
        const auto info = bus_.UiChannel.receiveFor(10s);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->Type, messaging::UiRequestType_UtteranceInfo);
        EXPECT_TRUE(info->Text.ends_with(std::string("ms): \"") + expected + "\" -> ")) << info->Text;
        const auto heard = bus_.InterpreterChannel.receiveFor(5s);
        ASSERT_TRUE(heard);
        EXPECT_EQ(heard->Utterance, expected);
    }
    EXPECT_FALSE(bus_.InterpreterChannel.receiveFor(200ms));
}

// Each failed utterance gives one numbered line, however many buffers it had, and the next
// utterance is tried afresh.
TEST_F(GoogleV1Test, AFailedUtteranceIsOneNumberedHistoryLineAndTheNextUtteranceIsTriedAgain) {
    struct Case {
        std::string name;
        V1Answer answer;
        bool serviceDown;
        std::string text;  // the history line up to the status description
    };
    const std::vector<Case> cases{
        {"receive", V1Answer{.status = grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "audio too loud")}, false,
         "Recognizer: ERROR receiving response: rpc error: code = InvalidArgument desc = audio too loud. "},
        {"receive after a result without alternatives",
         V1Answer{.responses = {v1Response({{}})}, .status = grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "who")},
         false, "Recognizer: ERROR receiving response: rpc error: code = Unauthenticated desc = who. "},
        {"no answer", V1Answer{.answerDelay = 60s}, false,
         "Recognizer: ERROR receiving response: no answer within 5 seconds. "},
        {"no service", V1Answer{}, true, "Recognizer: ERROR sending config data: rpc error: code = Unavailable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int number = bus_.utterances.current() + 1;
        service_ = std::make_unique<FakeSpeechService>(*credentials_);
        service_->answerV1({c.answer, V1Answer{.responses = {v1Response({{{"next", 0.5f}}})}}});
        if (c.serviceDown) {
            recognizerSettings_.GoogleV1RecognizerConfig.Endpoint = "127.0.0.1:1";
        } else {
            recognizerSettings_.GoogleV1RecognizerConfig.Endpoint = service_->endpoint();
        }
        started_ = false;
        waitGroup_.wait();
        startReady();
        speak(15);
        const std::string text = nextHistoryText();
        EXPECT_TRUE(text.starts_with("\n" + std::to_string(number) + ". " + c.text)) << text;
        EXPECT_TRUE(text.ends_with(". ")) << text;
        speak(15);
        const std::string next = nextHistoryText();
        const std::string nextHead = c.serviceDown ? c.text : "Recognizer (";
        EXPECT_TRUE(next.starts_with("\n" + std::to_string(number + 1) + ". " + nextHead)) << next;
        // Nothing more comes of the two utterances once their requests are all handled.
        EXPECT_TRUE(support::eventually([&] { return bus_.RecognizerChannel.size() == 0; }));
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(bus_.utterances.current(), number + 1);
        bus_.RecognizerQuitChannel.send(true);
        waitGroup_.wait();
        started_ = false;
        while (bus_.InterpreterChannel.tryReceive()) {
        }
        while (bus_.UiChannel.tryReceive()) {
        }
    }
}

// A service that takes a minute to answer holds neither the history nor the quit: the wait for
// its answer ends at once when the program quits.
TEST_F(GoogleV1Test, QuitEndsTheWaitForAnAnswerAtOnce) {
    service_->answerV1({V1Answer{.answerDelay = 60s}});
    startReady();
    speak(2);
    ASSERT_EQ(streamsAfter(1).size(), 1u);  // the service has the whole utterance
    const auto quitAt = std::chrono::steady_clock::now();
    bus_.RecognizerQuitChannel.send(true);
    waitGroup_.wait();
    started_ = false;
    EXPECT_LT(std::chrono::steady_clock::now() - quitAt, 1s);
    EXPECT_EQ(bus_.UiChannel.size(), 0u);
}

TEST_F(GoogleV1Test, NoSecretReachesTheLogOrTheHistory) {
    service_->answerV1({V1Answer{.responses = {v1Response({{{"open file", 0.5f}}})}},
                        V1Answer{.status = grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "denied")}});
    const std::string account = support::readText(credentials_->serviceAccountFile);
    const auto keyStart = account.find("-----BEGIN PRIVATE KEY-----\\n") + 29;
    ::testing::internal::CaptureStdout();
    std::string history;
    startReady();
    speak(2);
    speak(2);
    for (int i = 0; i < 2; ++i) history += nextHistoryText();
    bus_.RecognizerQuitChannel.send(true);
    waitGroup_.wait();
    started_ = false;
    const std::string output = ::testing::internal::GetCapturedStdout() + history;
    EXPECT_NE(output.find("Recognizer: Google V1 config: {Model:latest_short Endpoint:"), std::string::npos) << output;
    EXPECT_NE(output.find("denied"), std::string::npos) << output;
    for (const std::string& secret : {account.substr(keyStart, 40), std::string("PRIVATE KEY"),
                                     std::string("0123456789abcdef0123456789abcdef01234567"), std::string("Bearer"),
                                     std::string("eyJ")}) {
        EXPECT_EQ(output.find(secret), std::string::npos) << secret;
    }
}

// The credentials file is read by the program as a regular file: a FIFO at its name fails the
// start at once instead of holding it for ever.
TEST_F(GoogleV1Test, CredentialsThatCannotBeUsedFailTheStartWithTheirReason) {
    support::TemporaryDirectory directory;
    const auto fifo = directory.path() / "fifo.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto notJson = directory.path() / "not.json";
    support::writeText(notJson, "private_key: x\n");
    const auto otherKind = directory.path() / "other.json";
    support::writeText(otherKind, R"({"type": "external_account", "audience": "x"})");
    const auto noKey = directory.path() / "no-key.json";
    support::writeText(noKey, R"({"type": "service_account", "project_id": "p"})");
    struct Case {
        std::optional<std::filesystem::path> file;  // none: the variable is unset
        std::string reason;
    };
    const std::vector<Case> cases{
        {std::nullopt, "no Google credentials found: GOOGLE_APPLICATION_CREDENTIALS is not set"},
        {fifo, "read " + fifo.string() + ": not a regular file"},
        {directory.path() / "missing.json",
         "open " + (directory.path() / "missing.json").string() + ": no such file or directory"},
        {notJson, "the credentials file " + notJson.string() + " is not JSON"},
        {otherKind, "the credentials file " + otherKind.string() +
                        " is neither a service-account nor an authorized-user file"},
        {noKey, "the service_account credentials lack a field that they need"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        if (c.file) {
            ::setenv("GOOGLE_APPLICATION_CREDENTIALS", c.file->c_str(), 1);
        } else {
            ::unsetenv("GOOGLE_APPLICATION_CREDENTIALS");
        }
        start();
        const auto failure = bus_.MasterChannel.receiveFor(10s);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->Type, messaging::MasterRequestType_StartFailure);
        EXPECT_EQ(failure->Text, "Recognizer: error creating client: " + c.reason);
        EXPECT_EQ(bus_.MicrophoneChannel.size(), 0u);
        bus_.RecognizerQuitChannel.send(true);
        waitGroup_.wait();
        started_ = false;
    }
}

}  // namespace
}  // namespace voxmere::recognizer
