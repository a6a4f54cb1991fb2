// Real capture through PortAudio from the default input device, which tests/support/
// with-pulseaudio makes a virtual microphone. Synthetic speech is played into it; these tests
// prove the capture and segmentation plumbing, not anything about recognition.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "messaging/bus.h"
#include "microphone/microphone.h"
#include "microphone/segmenter.h"
#include "recording_environment.h"

namespace voxmere::microphone {
namespace {

namespace fs = std::filesystem;
using testing::RecordingEnvironment;

const char* sink() { return std::getenv("VOXMERE_TEST_SINK"); }

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (sink() == nullptr) GTEST_SKIP() << "needs tests/support/with-pulseaudio";
        directory = fs::temp_directory_path() / ("voxmere-capture-" + std::to_string(::getpid()));
        fs::create_directories(directory);
    }
    void TearDown() override {
        if (!directory.empty()) fs::remove_all(directory);
    }
    int shell(const std::string& command) { return std::system(command.c_str()); }

    fs::path directory;
    const MicrophoneSettings microphoneSettings{
        .audioFormat = settings::AudioDataFormatInt16, .threshold = 300, .utteranceGapMilliseconds = 500};
};

TEST_F(CaptureTest, SpokenPhraseBecomesOneUtterance) {
    const fs::path speech = directory / "speech.wav";
    ASSERT_EQ(shell("espeak-ng -v en-us --stdout 'scroll down please' | sox -t wav - -r 16000 "
                    "-c 1 -b 16 -e signed-integer " +
                    speech.string() + " pad 0.3 0.3"),
              0);

    messaging::Bus bus;
    RecordingEnvironment environment;
    messaging::WaitGroup waitGroup;
    Start(bus, waitGroup, microphoneSettings, makePortAudioSource(bufferLength), environment);
    bus.MicrophoneChannel.send(
        messaging::MicrophoneRequest{.Type = messaging::MicrophoneRequestType_MicrophoneOn});
    // Let the stream settle, then speak.
    EXPECT_TRUE(environment.waitUntil([](auto& e) { return e.levels.size() >= 5; }));
    EXPECT_EQ(shell("paplay --device=" + std::string(sink()) + " " + speech.string()), 0);
    EXPECT_TRUE(environment.waitUntil([](auto& e) {
        for (const auto& request : e.recognizer) {
            if (request.Buffer.empty()) return true;
        }
        return false;
    }));
    // Two more quiet seconds: no second utterance appears out of silence.
    const std::size_t levelsSoFar = environment.locked([](auto& e) { return e.levels.size(); });
    environment.waitUntil([&](auto& e) { return e.levels.size() >= levelsSoFar + 20; });
    bus.MicrophoneQuitChannel.send(true);
    waitGroup.wait();

    environment.locked([](auto& e) {
        EXPECT_TRUE(e.errors.empty());
        int markers = 0;
        int buffers = 0;
        for (const auto& request : e.recognizer) {
            EXPECT_EQ(request.Type, messaging::RecognizerRequestType_Buffer);
            if (request.Buffer.empty()) {
                ++markers;
            } else {
                EXPECT_EQ(request.Buffer.size(), 3200u);
                ++buffers;
            }
        }
        EXPECT_EQ(markers, 1);
        // About 1.5 s of speech with its pre-roll and the quiet tail: well over 10 buffers,
        // well under the 300-buffer cut.
        EXPECT_GT(buffers, 10);
        EXPECT_LT(buffers, 60);
        EXPECT_TRUE(e.recognizer.back().Buffer.empty());
        return 0;
    });
}

// A device that delivers nothing must not keep the task from its requests: with the sound
// server's sink (whose monitor is the microphone) suspended no buffer ever comes, and switching off and quitting are still taken.
TEST_F(CaptureTest, RequestsAreTakenWhileTheDeviceDeliversNothing) {
    messaging::Bus bus;
    RecordingEnvironment environment;
    messaging::WaitGroup waitGroup;
    Start(bus, waitGroup, microphoneSettings, makePortAudioSource(bufferLength), environment);
    bus.MicrophoneChannel.send(
        messaging::MicrophoneRequest{.Type = messaging::MicrophoneRequestType_MicrophoneOn});
    ASSERT_TRUE(environment.waitUntil([](auto& e) { return e.levels.size() >= 3; }));
    ASSERT_EQ(shell("pactl suspend-sink " + std::string(sink()) + " 1"), 0);
    // Whatever was on its way has arrived: the levels stop.
    std::size_t levels = 0;
    for (;;) {
        levels = environment.locked([](auto& e) { return e.levels.size(); });
        if (!environment.waitUntil([&](auto& e) { return e.levels.size() > levels; }, std::chrono::seconds(1))) break;
    }

    std::thread quitter([&] {
        bus.MicrophoneChannel.send(
            messaging::MicrophoneRequest{.Type = messaging::MicrophoneRequestType_MicrophoneOff});
        bus.MicrophoneQuitChannel.send(true);
    });
    // The task records a zero level when it switches off; a task stuck in a read never does.
    const bool switchedOff = environment.waitUntil(
        [&](auto& e) { return e.levels.size() > levels && e.levels.back().amplitude == 0; },
        std::chrono::seconds(10));
    EXPECT_TRUE(switchedOff);
    ASSERT_EQ(shell("pactl suspend-sink " + std::string(sink()) + " 0"), 0);
    // Resumed audio frees a task that was stuck, so that the test can end either way.
    quitter.join();
    waitGroup.wait();
    EXPECT_TRUE(environment.errors.empty());
}

TEST_F(CaptureTest, WithoutSoundServerTheOpenErrorIsFatal) {
    // Point the audio library at a server that is not there: no input device remains.
    const std::string server = std::getenv("PULSE_SERVER") ? std::getenv("PULSE_SERVER") : "";
    ::setenv("PULSE_SERVER", "unix:/nonexistent/voxmere/native", 1);
    messaging::Bus bus;
    RecordingEnvironment environment;
    messaging::WaitGroup waitGroup;
    Start(bus, waitGroup, microphoneSettings, makePortAudioSource(bufferLength), environment);
    bus.MicrophoneChannel.send(
        messaging::MicrophoneRequest{.Type = messaging::MicrophoneRequestType_MicrophoneOn});
    EXPECT_TRUE(environment.waitUntil([](auto& e) { return !e.errors.empty(); }));
    bus.MicrophoneQuitChannel.send(true);
    waitGroup.wait();
    ::setenv("PULSE_SERVER", server.c_str(), 1);
    EXPECT_EQ(environment.errors,
              (std::vector<std::string>{"Microphone: open error: Invalid device"}));
    EXPECT_TRUE(environment.levels.empty());
}

// What the sound libraries print of their own probing while a device is opened, working or not:
// nothing. The user's terminal shows only the program's own lines.
TEST_F(CaptureTest, OpeningTheDevicePrintsNothingOfTheSoundLibraries) {
    const std::string server = std::getenv("PULSE_SERVER") ? std::getenv("PULSE_SERVER") : "";
    for (const std::string& tried : {server, std::string("unix:/nonexistent/voxmere/native")}) {
        SCOPED_TRACE(tried);
        ::setenv("PULSE_SERVER", tried.c_str(), 1);
        const fs::path printed = directory / "stderr.txt";
        std::fflush(stderr);
        const int saved = ::dup(STDERR_FILENO);
        const int file = ::open(printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(file, 0);
        ::dup2(file, STDERR_FILENO);
        ::close(file);
        {
            auto source = makePortAudioSource(bufferLength);
            (void)source->open();
            source->close();
        }
        std::fflush(stderr);
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        std::ifstream text(printed);
        const std::string lines{std::istreambuf_iterator<char>(text), std::istreambuf_iterator<char>()};
        EXPECT_EQ(lines, "");
    }
    ::setenv("PULSE_SERVER", server.c_str(), 1);
}

}  // namespace
}  // namespace voxmere::microphone
