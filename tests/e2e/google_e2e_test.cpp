// Speech through the Google Speech V1 back end: synthetic speech played into the virtual
// microphone reaches the real program, which streams it over TLS to a fake service in this test
// with a freshly made service-account file as its credentials; the service's answer runs a
// command of the test's mode file on the display, and nothing of the credentials shows in the log
// or on standard output. Run under tests/support/with-pulseaudio and tests/support/with-xvfb.

#include <cstdlib>
#include <memory>
#include <string>

// Before the X11 headers, whose macros (Status, Bool) would break gRPC's.
#include "fake_speech_service.h"

#include "e2e/speech_end_to_end.h"

namespace voxmere::testing {
namespace {

using recognizer::testing::FakeSpeechService;
using recognizer::testing::TestCredentials;
using recognizer::testing::V1Answer;

class GoogleSpeechEndToEnd : public SpeechEndToEnd {
protected:
    void SetUp() override {
        service = std::make_unique<FakeSpeechService>(credentials);
        service->answerV1({V1Answer{.responses = {recognizer::testing::v1Response(
                                        {{{"Open.", 0.93f}, {"Often.", 0.41f}}})}}});
        // The program must find the credentials file in its data directory on its own.
        ::unsetenv("GOOGLE_APPLICATION_CREDENTIALS");
        programEnvironment = {
            {"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", (credentials.serviceAccountFile.parent_path() / "server.pem").string()}};
        SpeechEndToEnd::SetUp();
        fs::copy_file(credentials.serviceAccountFile, data / "secret_google_credentials.json");
    }

    std::string recognizerSettings() const override {
        return fmt::format("recognizer: google_v1\ngoogleV1RecognizerConfig:\n  model: latest_short\n  endpoint: {}\n",
                           service->endpoint());
    }

    const TestCredentials& credentials = recognizer::testing::testCredentials();
    std::unique_ptr<FakeSpeechService> service;
};

TEST_F(GoogleSpeechEndToEnd, SpokenWordReachesTheServiceAndItsAnswerRunsTheCommand) {
    ASSERT_NO_FATAL_FAILURE(sayHelloAndSeeItOpen());

    const std::string log = read(start / "log.txt");
    const std::string output = log + read(start / "stdout.txt");
    const std::string account = read(credentials.serviceAccountFile);
    const std::string keyHead = "-----BEGIN PRIVATE KEY-----\\n";
    const auto keyStart = account.find(keyHead);
    ASSERT_NE(keyStart, std::string::npos);
    for (const std::string& secret : {account.substr(keyStart + keyHead.size(), 40), std::string("PRIVATE KEY"),
                                     std::string("0123456789abcdef0123456789abcdef01234567"), std::string("Bearer"),
                                     std::string("eyJ")}) {
        EXPECT_EQ(output.find(secret), std::string::npos) << secret;
    }

    const auto streams = service->v1Streams();
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_TRUE(streams[0].configFirst);
    EXPECT_TRUE(streams[0].authorized);
    EXPECT_TRUE(streams[0].halfClosed);
    // The speech (about half a second) and the second of silence after a short utterance.
    EXPECT_GT(streams[0].audioSizes.size(), 13u);
}

}  // namespace
}  // namespace voxmere::testing
