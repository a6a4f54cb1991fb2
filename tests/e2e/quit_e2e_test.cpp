// A user who closes the toolbar or logs out must never wait: whatever the program is waiting on,
// SIGTERM ends it with status 0 within a second. One row per thing that it might wait on: each row
// readies the data directory and the services it talks to, then brings the running program to the
// moment of the quit. Run under tests/support/with-pulseaudio and tests/support/with-xvfb.

#include <sys/stat.h>

// Before anything that includes the X11 headers, whose macros (Status, Bool) would break gRPC's.
#include "fake_speech_service.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "recognizer/deepgram/fake_live_service.h"
#include "support/eventually.h"
#include "support/program_under_test.h"
#include "support/temporary_directory.h"

namespace voxmere::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using recognizer::testing::FakeSpeechService;
using recognizer::testing::V1Answer;

// The program of one row in a folder of its own, with what the row started for it. Ending the
// scene ends the program before the services it talks to.
class QuitScene : public support::ProgramUnderTest {
public:
    QuitScene() : ProgramUnderTest(VOXMERE_PROGRAM) {}
    ~QuitScene() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
    QuitScene(const QuitScene&) = delete;
    QuitScene& operator=(const QuitScene&) = delete;

    // A data directory with one command ("open") and the shipped toolbar images; the recognizer
    // part of the settings is the row's. Speech is loud enough for the threshold, the sink's
    // silence is not.
    void writeData(const std::string& recognizerSettings) {
        support::writeText(data / "config" / "settings.yaml",
                           "microphoneThreshold: 300\nutteranceGapMilliseconds: 500\n" + recognizerSettings);
        support::writeText(data / "config" / "numbers.yaml", "numberWords:\n  - word: one\n    value: 1\n");
        support::writeText(data / "config" / "modes" / "global.yaml",
                           "name: global\ncommands:\n  - name: open\n    functions:\n"
                           "      - name: keyPress\n        fixedArguments: [enter]\n");
        support::writeText(data / "help" / "home-template.html", "<html><body>Modes</body></html>\n");
        support::writeText(data / "help" / "mode-template.html", "<html><body>Mode</body></html>\n");
        fs::copy(fs::path(VOXMERE_DATA_DIR) / "images", data / "images", fs::copy_options::recursive);
    }

    // Keeps what the row started (a fake service) until the scene ends.
    template <class T>
    T& keep(std::shared_ptr<T> thing) {
        kept_.push_back(thing);
        return *thing;
    }

    // Plays the words into the virtual microphone once the program listens.
    ::testing::AssertionResult say(const std::string& words) {
        if (!logShows("Microphone: started stream")) return ::testing::AssertionFailure() << "no microphone\n" << log();
        const char* sink = std::getenv("VOXMERE_TEST_SINK");
        if (!sink) return ::testing::AssertionFailure() << "no virtual microphone (run under with-pulseaudio)";
        const fs::path speech = root / "speech.wav";
        // A second of silence first, so that nothing is lost while the stream starts.
        const std::string command = fmt::format(
            "espeak-ng -v en-us --stdout '{}' | sox -t wav - -r 16000 -c 1 -b 16 -e signed-integer {} pad 1.0 0.3 && "
            "paplay --device={} {}",
            words, speech.string(), sink, speech.string());
        if (std::system(command.c_str()) != 0) return ::testing::AssertionFailure() << "could not play: " << command;
        return ::testing::AssertionSuccess();
    }

    // Whether the log shows the text in time.
    ::testing::AssertionResult logged(const std::string& text) {
        if (logShows(text)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the log never showed " << text << "\n" << log();
    }

    // Whether the condition comes true in time.
    static ::testing::AssertionResult comes(const std::function<bool()>& condition, const std::string& what) {
        if (support::eventually(condition, 30s)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << what << " never happened";
    }

private:
    std::vector<std::shared_ptr<void>> kept_;
};

struct QuitCase {
    std::string name;
    // Readies the data directory, the services and the environment, starts the program and takes
    // it to the moment of the quit.
    std::function<::testing::AssertionResult(QuitScene&)> setUp;
};

// The program finds the credentials in its data directory and trusts the fake Google service.
void prepareGoogle(QuitScene& scene, const std::string& endpoint) {
    const recognizer::testing::TestCredentials& credentials = recognizer::testing::testCredentials();
    ::unsetenv("GOOGLE_APPLICATION_CREDENTIALS");
    ::setenv("GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", (credentials.serviceAccountFile.parent_path() / "server.pem").c_str(),
             1);
    scene.writeData(fmt::format("recognizer: google_v1\ngoogleV1RecognizerConfig:\n  model: latest_short\n"
                                "  endpoint: {}\n",
                                endpoint));
}

// A fake Deepgram service that answers as the script says, trusted by the program.
FakeLiveService& prepareDeepgram(QuitScene& scene, FakeLiveService::Script script) {
    FakeLiveService& service = scene.keep(std::make_shared<FakeLiveService>(scene.root, std::move(script)));
    FakeLiveService::trust(service.certificateFile());
    scene.writeData(fmt::format("recognizer: deepgram\ndeepgramRecognizerConfig:\n  secretKey: dgk-quit-test\n"
                                "  model: nova-2\n  url: {}\n",
                                service.url()));
    return service;
}

// How many frames of the kind the service has received over all its connections.
std::size_t framesReceived(const FakeLiveService& service, const std::function<bool(const FakeLiveService::Frame&)>& kind) {
    std::size_t count = 0;
    for (const auto& connection : service.connections()) {
        for (const auto& frame : connection.frames) count += kind(frame) ? 1 : 0;
    }
    return count;
}

bool isFinalize(const FakeLiveService::Frame& frame) { return frame.data == R"({"type":"Finalize"})"; }

const std::vector<QuitCase>& quitCases() {
    static const std::vector<QuitCase> cases{
        {"a Google V1 service that answers only after a minute",
         [](QuitScene& scene) {
             auto& service = scene.keep(std::make_shared<FakeSpeechService>(recognizer::testing::testCredentials()));
             service.answerV1({V1Answer{.answerDelay = 60s}});
             prepareGoogle(scene, service.endpoint());
             fs::copy_file(recognizer::testing::testCredentials().serviceAccountFile,
                           scene.data / "secret_google_credentials.json");
             scene.startProgram();
             if (auto said = scene.say("hello"); !said) return said;
             // The service has the whole utterance and keeps the program waiting for its answer.
             return QuitScene::comes([&] { return service.v1Streams().size() == 1; }, "the utterance's end");
         }},
        {"a Deepgram service that never answers Finalize, after the error line of the utterance",
         [](QuitScene& scene) {
             prepareDeepgram(scene, [](const FakeLiveService::Frame&, int) { return FakeLiveService::Reply{}; });
             scene.startProgram();
             if (auto said = scene.say("hello"); !said) return said;
             return scene.logged("Recognizer: ERROR: the service did not answer within 5 seconds. ");
         }},
        {"a Deepgram service that never answers the close",
         [](QuitScene& scene) {
             FakeLiveService& service = prepareDeepgram(scene, [](const FakeLiveService::Frame& frame, int) {
                 if (isFinalize(frame)) {
                     return FakeLiveService::Reply{
                         .messages = {R"({"type":"Results","is_final":true,"from_finalize":true,)"
                                      R"("channel":{"alternatives":[{"transcript":"open","confidence":0.9}]}})"}};
                 }
                 return FakeLiveService::Reply{.hold = frame.data == R"({"type":"CloseStream"})" ? 5s : 0s};
             });
             scene.startProgram();
             if (auto said = scene.say("hello"); !said) return said;
             return QuitScene::comes([&] { return framesReceived(service, isFinalize) == 1; }, "the utterance's end");
         }},
        {"the Google credentials file is a FIFO",
         [](QuitScene& scene) {
             prepareGoogle(scene, "127.0.0.1:1");
             if (::mkfifo((scene.data / "secret_google_credentials.json").c_str(), 0600) != 0) {
                 return ::testing::AssertionFailure() << "could not make the FIFO";
             }
             scene.startProgram();
             return scene.logged("Service failed to start: Recognizer: error creating client: read "
                                 "secret_google_credentials.json: not a regular file");
         }},
    };
    return cases;
}

TEST(QuitEndToEnd, SigtermEndsTheProgramWithinASecondWhateverItWaitsOn) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under with-xvfb)";
    for (const QuitCase& c : quitCases()) {
        SCOPED_TRACE(c.name);
        QuitScene scene;
        EXPECT_TRUE(c.setUp(scene));
        const auto sentAt = std::chrono::steady_clock::now();
        kill(scene.pid, SIGTERM);
        // The program's shutdown ends with its last log line. (The limits of the waits lie far
        // beyond the second, so that a slow quit shows how slow it was.)
        EXPECT_TRUE(support::eventually([&] { return scene.log().ends_with("\nDone\n"); }, 10s));
        EXPECT_LT(std::chrono::steady_clock::now() - sentAt, 1s) << scene.log();
        EXPECT_EQ(scene.programStatus(10s), 0) << scene.log();
        EXPECT_LT(std::chrono::steady_clock::now() - sentAt, std::chrono::milliseconds(VOXMERE_QUIT_EXIT_LIMIT_MS));
    }
}

}  // namespace
}  // namespace voxmere::testing
