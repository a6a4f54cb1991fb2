// Speech through the live-transcription back end: synthetic speech played into the virtual
// microphone reaches the real program, which streams it over TLS to a fake service in this test;
// the service's transcript runs a command of the test's mode file on the display, and the key
// shows up nowhere but in the Authorization header. Run under tests/support/with-pulseaudio and
// tests/support/with-xvfb.

#include <string>

#include "e2e/speech_end_to_end.h"
#include "recognizer/deepgram/fake_live_service.h"
#include "support/temporary_directory.h"

namespace voxmere::testing {
namespace {

const std::string secretKey = "dgk-e2e-Wm4Rt8-distinctive-0917";

class DeepgramSpeechEndToEnd : public SpeechEndToEnd {
protected:
    void SetUp() override {
        service = std::make_unique<FakeLiveService>(
            certificateDirectory.path(), [](const FakeLiveService::Frame& frame, int) {
                FakeLiveService::Reply reply;
                if (!frame.binary && frame.data == R"({"type":"Finalize"})") {
                    reply.messages.push_back(
                        R"({"type":"Results","is_final":true,"from_finalize":true,)"
                        R"("channel":{"alternatives":[{"transcript":"Open.","confidence":0.93},)"
                        R"({"transcript":"Often.","confidence":0.41}]}})");
                }
                return reply;
            });
        programEnvironment = {{"SSL_CERT_FILE", service->certificateFile().string()}};
        SpeechEndToEnd::SetUp();
    }

    std::string recognizerSettings() const override {
        return fmt::format("recognizer: deepgram\ndeepgramRecognizerConfig:\n  secretKey: {}\n  model: nova-2\n"
                           "  alternatives: 2\n  minConfidence: 0.5\n  url: {}\n",
                           secretKey, service->url());
    }

    support::TemporaryDirectory certificateDirectory;
    std::unique_ptr<FakeLiveService> service;
};

TEST_F(DeepgramSpeechEndToEnd, SpokenWordReachesTheServiceAndItsTranscriptRunsTheCommand) {
    ASSERT_NO_FATAL_FAILURE(sayHelloAndSeeItOpen());

    const std::string log = read(start / "log.txt");
    EXPECT_EQ(log.find(secretKey), std::string::npos);
    EXPECT_EQ(read(start / "stdout.txt").find(secretKey), std::string::npos);

    const auto connections = service->connections();
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_EQ(connections[0].authorization, "Token " + secretKey);
    std::size_t audioBytes = 0;
    for (const auto& frame : connections[0].frames) audioBytes += frame.binary ? frame.data.size() : 0;
    // At least the speech itself: a second of 16-bit samples at 16 kHz.
    EXPECT_GE(audioBytes, 32000u);
    EXPECT_EQ(connections[0].frames.back().data, R"({"type":"CloseStream"})");
}

}  // namespace
}  // namespace voxmere::testing
