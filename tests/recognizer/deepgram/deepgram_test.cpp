// The Deepgram back end against a fake live-transcription service over TLS: what the service
// receives, every history and log text, the merge of final results, reconnection, and that the
// key goes nowhere but the Authorization header.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <re2/re2.h>

#include "log/log.h"
#include "messaging/bus.h"
#include "recognizer/engines/deepgram/deepgram_protocol.h"
#include "recognizer/factory.h"
#include "recognizer/deepgram/fake_live_service.h"
#include "recognizer/engines/deepgram/live_socket.h"
#include "settings/settings.h"
#include "support/eventually.h"
#include "support/temporary_directory.h"

namespace voxmere::recognizer {
namespace {

using voxmere::testing::FakeLiveService;
using namespace std::chrono_literals;

// Distinctive enough that finding it anywhere in the output cannot be chance.
const std::string secretKey = "dgk-Qx7Zv93-distinctive-5511";
// Compared as a whole string, so the order of the parameters counts. The model and the number of
// alternatives must stay in step with what configure sets.
const std::string streamQuery =
    "/v1/listen?model=nova-2&language=en-US&punctuate=true&alternatives=2&endpointing=false&encoding=linear16"
    "&sample_rate=16000&channels=1";

struct Alternative {
    std::string transcript;
    double confidence = 0;
};

// Builds one "Results" message as the service would send it. In the conversations below, a final
// result with from_finalize set closes the utterance, while one without it only adds a piece to
// it.
std::string results(const std::vector<Alternative>& alternatives, bool fromFinalize, bool isFinal = true) {
    // Created as an array so that an empty list is written as [] and not as null; the case without
    // alternatives depends on it.
    nlohmann::json list = nlohmann::json::array();
    for (const Alternative& alternative : alternatives) {
        list.push_back({{"transcript", alternative.transcript}, {"confidence", alternative.confidence}, {"words", {}}});
    }
    return nlohmann::json{{"type", "Results"},        {"channel_index", {0, 1}},
                          {"is_final", isFinal},      {"speech_final", false},
                          {"from_finalize", fromFinalize}, {"channel", {{"alternatives", list}}}}
        .dump();
}

// The usual answer to a Finalize: one alternative that completes the utterance by itself.
std::string finalResult(const std::string& transcript, double confidence) {
    return results({{transcript, confidence}}, true);
}

// One buffer of audio, different for each call so that the frames can be told apart.
std::vector<std::uint8_t> audioBuffer() {
    // The fill byte wraps from 255 to 0, so contents repeat after 256 calls. At 16,000 two-byte
    // samples a second, 3200 bytes are 100 ms of sound. The buffer is never empty, since an empty
    // one marks the end of an utterance.
    static std::uint8_t next = 1;
    return std::vector<std::uint8_t>(3200, next++);
}

// What a connection received, in short: a audio, F Finalize, C CloseStream; keep-alives are left
// out, as their number depends on the machine's speed.
std::string frameSummary(const std::vector<FakeLiveService::Connection>& connections) {
    // Connections are separated by a bar: "aF|aFC" is a first socket that got audio and a
    // Finalize, and a second that also got the CloseStream. An unexpected text frame is written
    // out after a question mark, so it breaks the comparison and shows its content in the failure.
    std::string summary;
    for (const auto& connection : connections) {
        if (!summary.empty()) summary += "|";
        for (const auto& frame : connection.frames) {
            if (frame.binary) {
                summary += "a";
            } else if (frame.data == deepgram::finalizeMessage) {
                summary += "F";
            } else if (frame.data == deepgram::closeStreamMessage) {
                summary += "C";
            } else if (frame.data != deepgram::keepAliveMessage) {
                summary += "?" + frame.data;
            }
        }
    }
    return summary;
}

// The time in a history text varies.
std::string withoutTime(std::string text) {
    // Turns "(812ms)" into "(Nms)"; a text without a time, such as an error line, passes
    // unchanged.
    RE2::GlobalReplace(&text, R"(\(\d+ms\))", "(Nms)");
    return text;
}

// The log of the program, written to log.txt in a fresh working directory.
class LoggedDirectory {
public:
    // The old working directory is stored before the body changes it. The change has to come
    // before Initialize, because text() looks for log.txt in the new directory. Objects may nest:
    // a test that loops over cases creates one inside the fixture's, and its previous_ is then the
    // fixture's directory.
    LoggedDirectory() : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(directory_.path());
        EXPECT_FALSE(log::Initialize(false).has_value());
    }
    // The log is ended and the working directory left before directory_ is destroyed, which
    // happens only after this body.
    ~LoggedDirectory() {
        log::Terminate();
        std::filesystem::current_path(previous_);
    }
    // Reads the file anew on each call, so contains can be polled while the recognizer is still
    // writing.
    std::string text() const { return support::readText(directory_.path() / "log.txt"); }
    bool contains(const std::string& line) const { return text().find(line) != std::string::npos; }
    const std::filesystem::path& path() const { return directory_.path(); }

private:
    support::TemporaryDirectory directory_;
    std::filesystem::path previous_;
};

// Runs a recognizer made by the factory and speaks to it only through the bus. Members are
// destroyed in reverse order, so the log outlives the bus and the wait group. A test that starts a
// recognizer on them must call quit before it ends, as the recognizer uses both until then.
class DeepgramTest : public ::testing::Test {
protected:
    // Must run before NewRecognizer, which is given these settings. Model and Alternatives are
    // fixed to the values that streamQuery expects.
    void configure(const std::string& url, double minConfidence = 0) {
        recognizerSettings.Recognizer = "deepgram";
        recognizerSettings.DeepgramRecognizerConfig = settings::DeepgramRecognizer{
            .SecretKey = secretKey, .Model = "nova-2", .Alternatives = 2, .MinConfidence = minConfidence, .Url = url};
    }

    // Takes the start messages off the channels, so that the next text a test receives is its own.
    // Readiness does not depend on the service: it is also reached when handshakes are stalled,
    // because the connection is only made once audio arrives. A failed ASSERT leaves this helper,
    // not the calling test.
    void startAndExpectReadiness() {
        NewRecognizer(recognizerSettings)->Start(bus, waitGroup);
        const auto ready = bus.UiChannel.receiveFor(15s);
        ASSERT_TRUE(ready);
        EXPECT_EQ(ready->Type, messaging::UiRequestType_UtteranceComplete);
        EXPECT_EQ(ready->Text, "\nDeepgram recognizer is ready.");
        const auto microphone = bus.MicrophoneChannel.receiveFor(15s);
        ASSERT_TRUE(microphone);
        EXPECT_EQ(microphone->Type, messaging::MicrophoneRequestType_MicrophoneOn);
        const auto shown = bus.UiChannel.receiveFor(15s);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->Type, messaging::UiRequestType_MicrophoneOn);
    }

    void sendAudio() {
        bus.RecognizerChannel.send(
            messaging::RecognizerRequest{.Type = messaging::RecognizerRequestType_Buffer, .Buffer = audioBuffer()});
    }
    // A Buffer request with no bytes in it is the end of the utterance.
    void sendEnd() {
        bus.RecognizerChannel.send(messaging::RecognizerRequest{.Type = messaging::RecognizerRequestType_Buffer});
    }
    // Once the wait returns the recognizer has finished, so channel sizes and received frames can
    // be compared without a race.
    void quit() {
        bus.RecognizerQuitChannel.send(true);
        waitGroup.wait();
    }

    LoggedDirectory logged;
    messaging::Bus bus;
    messaging::WaitGroup waitGroup;
    settings::SettingsData recognizerSettings;
};

// One conversation: what the service does, what the test sends, and what must come out. A row
// names just the fields that differ from the defaults.
struct Case {
    std::string name;
    // The service's answers to each Finalize, in order over the whole run.
    std::vector<std::vector<std::string>> answers;
    // A slow service: the answers wait until this many Finalize messages have arrived.
    int heldFinalizes = 1;
    // The service closes the first socket after this many audio frames (0: never).
    int closeAfterAudioFrames = 0;
    // The first sockets, whose Finalize messages the service never answers.
    int unansweringSockets = 0;
    // A transcript has to lie above this value; one equal to it is dropped.
    double minConfidence = 0;
    // "audio", "end", or a log text to wait for before going on.
    std::vector<std::string> steps;
    // Texts expected on the UI channel after the two start messages, complete and in order, with
    // times replaced by N. Errors appear here but not in utterances.
    std::vector<std::string> history;
    // What the interpreter must receive, complete and in order.
    std::vector<std::string> utterances;
    // Pieces of text that must occur somewhere in the log; their order is not checked.
    std::vector<std::string> logLines;
    // The expected frameSummary over all connections of the case.
    std::string frames;
};

// Turns a case into the service's behaviour. The counts sit behind a shared pointer, so copies of
// the callable continue the same count, and they run on across connections: an answer not used up
// on one socket is there for the next. The case itself is captured by value.
FakeLiveService::Script scriptOf(const Case& c) {
    struct Progress {
        int finalizes = 0;
        int audioFrames = 0;
    };
    return [c, progress = std::make_shared<Progress>()](const FakeLiveService::Frame& frame, int connection) {
        FakeLiveService::Reply reply;
        if (frame.binary) {
            ++progress->audioFrames;
            // The count has already been raised to at least 1, so the default of 0 never closes a
            // socket. Only the first connection can be closed this way.
            reply.close = connection == 0 && progress->audioFrames == c.closeAfterAudioFrames;
            return reply;
        }
        // A Finalize on an unanswering socket returns before it is counted, so the first answer is
        // still there for the socket that replaces it. Keep-alives and CloseStream also get an
        // empty reply.
        if (frame.data != deepgram::finalizeMessage || connection < c.unansweringSockets) return reply;
        const int finalize = ++progress->finalizes;
        // With heldFinalizes at 2, the first Finalize sends nothing, the second starts at 0 and
        // sends answers 0 and 1, and a third would start at 2 and send just its own. With the
        // default of 1, each Finalize sends the answer at its own position.
        const int first = finalize == c.heldFinalizes ? 0 : finalize - 1;
        for (int answer = first; answer < finalize && finalize >= c.heldFinalizes; ++answer) {
            // A Finalize beyond the end of the list gets no answer.
            if (answer < static_cast<int>(c.answers.size())) {
                reply.messages.insert(reply.messages.end(), c.answers[answer].begin(), c.answers[answer].end());
            }
        }
        return reply;
    };
}

const std::vector<std::string> oneUtterance = {"audio", "audio", "audio", "end"};

TEST_F(DeepgramTest, ServiceConversationsGiveTheirHistoryAndLogTexts) {
    // Merging joins the pieces at the same position and averages their confidences over the number
    // of pieces: 0.9 and 0.8 give 0.8500 for "scroll down", 0.5 and 0.7 give 0.6000 for "scrawl
    // town". Where a piece has no such alternative it adds 0, so "no" falls from 0.8 to 0.4000.
    // "go left" comes to 0.7500, equal to its minimum, and is dropped.
    const std::vector<Case> cases = {
        {.name = "two final results, the second from the finalize, merge by position",
         .answers = {{results({{"scroll", 0.9}, {"scrawl", 0.5}}, false), results({{"down", 0.8}, {"town", 0.7}}, true)}},
         .steps = oneUtterance,
         .history = {"\n1. Recognizer (Nms): \"scroll down\" -> "},
         .utterances = {"scroll down"},
         .logLines = {"Recognizer: 2 partial alternative lists", "    0.8500 | \"scroll down\"",
                      "    0.6000 | \"scrawl town\""},
         .frames = "aaaFC"},
        {.name = "a shorter piece counts 0; a merged confidence equal to the minimum is dropped",
         .answers = {{results({{"go", 0.9}, {"no", 0.8}}, false), results({{"left", 0.6}}, true)}},
         .minConfidence = 0.75,
         .steps = {"audio", "end", "Recognizer: no transcript above minimum confidence"},
         .logLines = {"    0.7500 | \"go left\"", "    0.4000 | \"no\""},
         .frames = "aFC"},
        {.name = "a slow service answers after the next utterance's audio; from_finalize decides",
         .answers = {{finalResult("alpha", 0.9)}, {results({{"beta", 0.8}}, false), finalResult("gamma", 0.6)}},
         .heldFinalizes = 2,
         .steps = {"audio", "end", "audio", "audio", "end"},
         .history = {"\n1. Recognizer (Nms): \"alpha\" -> ", "\n2. Recognizer (Nms): \"beta gamma\" -> "},
         .utterances = {"alpha", "beta gamma"},
         .frames = "aFaaFC"},
        {.name = "the service's error is numbered like an utterance",
         .answers = {{R"({"type":"Error","description":"Bad audio format","message":"","variant":"x"})"},
                     {finalResult("delta", 0.9)}},
         .steps = {"audio", "end", "audio", "end"},
         .history = {"\n1. Recognizer: ERROR: Bad audio format. ", "\n2. Recognizer (Nms): \"delta\" -> "},
         .utterances = {"delta"},
         .logLines = {R"(Recognizer: Callback Error: {"description":"Bad audio format","message":"","variant":"x"})"},
         .frames = "aFaFC"},
        {.name = "a result without alternatives keeps the pieces gathered so far for the next utterance",
         .answers = {{results({{"hello", 0.8}}, false), results({}, true)}, {finalResult("world", 0.6)}},
         .steps = {"audio", "end", "audio", "end"},
         .history = {"\n1. Recognizer: ERROR: Received no transcripts. ", "\n2. Recognizer (Nms): \"hello world\" -> "},
         .utterances = {"hello world"},
         .logLines = {"    0.7000 | \"hello world\""},
         .frames = "aFaFC"},
        {.name = "an interim result is reported as unfinished speech",
         .answers = {{results({{"hal", 0.4}}, false, false), finalResult("halt", 0.9)}},
         .steps = oneUtterance,
         .history = {"\n1. Recognizer: ERROR: Unfinished speech. ", "\n2. Recognizer (Nms): \"halt\" -> "},
         .utterances = {"halt"},
         .frames = "aaaFC"},
        {.name = "messages that are only logged",
         .answers = {{R"({"type":"Metadata","request_id":"r-1"})", R"({"type":"SpeechStarted","timestamp":0.5})",
                      R"({"type":"UtteranceEnd","last_word_end":1.25})", R"({"type":"Novel","x":1})", "not json",
                      finalResult("okay", 0.9)}},
         .steps = oneUtterance,
         .history = {"\n1. Recognizer (Nms): \"okay\" -> "},
         .utterances = {"okay"},
         .logLines = {R"(Recognizer: Callback Metadata: {"request_id":"r-1"})",
                      R"(Recognizer: Callback SpeechStarted: {"timestamp":0.5})",
                      R"(Recognizer: Callback UtteranceEnd: {"last_word_end":1.25})",
                      R"(Recognizer: Callback UnhandledEvent: {"type":"Novel","x":1})",
                      "Recognizer: Callback UnhandledEvent: not json", "Recognizer: Callback open: {Host:127.0.0.1",
                      "Recognizer: Callback Close: {Reason:closed by this side}"},
         .frames = "aaaFC"},
        {.name = "silence gives an empty transcript and no history entry",
         .answers = {{finalResult("", 0)}, {finalResult("epsilon", 0.9)}},
         .steps = {"audio", "end", "Recognizer: empty transcript", "audio", "end"},
         .history = {"\n1. Recognizer (Nms): \"epsilon\" -> "},
         .utterances = {"epsilon"},
         .frames = "aFaFC"},
        {.name = "a socket the service closed mid-utterance is replaced at the next utterance",
         .answers = {{finalResult("zeta", 0.9)}},
         .closeAfterAudioFrames = 2,
         .steps = {"audio", "audio", "Recognizer: Callback Close: {Reason:closed with code 1011", "audio", "audio", "end",
                   "audio", "end"},
         .history = {"\n1. Recognizer: ERROR: could not send data. ", "\n2. Recognizer (Nms): \"zeta\" -> "},
         .utterances = {"zeta"},
         .logLines = {"Recognizer: could not send data: "},
         .frames = "aa|aFC"},
        {.name = "a Finalize without an answer ends the utterance with an error line and the socket",
         .answers = {{finalResult("eta", 0.9)}},
         .unansweringSockets = 1,
         .steps = {"audio", "end", "Recognizer: Callback Close: {Reason:given up by this side", "audio", "end"},
         .history = {"\n1. Recognizer: ERROR: the service did not answer within 5 seconds. ",
                     "\n2. Recognizer (Nms): \"eta\" -> "},
         .utterances = {"eta"},
         .frames = "aF|aFC"},
    };
    // Each case has its own log, bus, recognizer and service, so the numbering of its history
    // starts at 1 again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoggedDirectory caseLog;
        messaging::Bus caseBus;
        messaging::WaitGroup caseWaitGroup;
        FakeLiveService service(caseLog.path(), scriptOf(c));
        // The client verifies the certificate, so it has to be trusted before the first audio
        // makes the recognizer connect.
        FakeLiveService::trust(service.certificateFile());
        configure(service.url(), c.minConfidence);
        ::testing::internal::CaptureStdout();

        NewRecognizer(recognizerSettings)->Start(caseBus, caseWaitGroup);
        // Collects every UI text, the start messages included, for the search for the key further
        // down.
        std::vector<std::string> texts;
        auto nextUi = [&] {
            auto request = caseBus.UiChannel.receiveFor(15s);
            if (request) texts.push_back(request->Text);
            return request;
        };
        ASSERT_TRUE(nextUi());  // the ready text
        ASSERT_TRUE(nextUi());  // the microphone shown on
        // A log text among the steps fixes the order of events between threads. In the case with
        // the closed socket, the next audio is sent only after the close has been noticed. That
        // audio and its end belong to the failed utterance and reach no socket; the utterance
        // after it opens a new one, hence "aa|aFC".
        for (const std::string& step : c.steps) {
            if (step == "audio") {
                caseBus.RecognizerChannel.send(messaging::RecognizerRequest{
                    .Type = messaging::RecognizerRequestType_Buffer, .Buffer = audioBuffer()});
            } else if (step == "end") {
                caseBus.RecognizerChannel.send(
                    messaging::RecognizerRequest{.Type = messaging::RecognizerRequestType_Buffer});
            } else {
                // Searches the whole log of the case, so a text that was written earlier counts as
                // well.
                EXPECT_TRUE(support::eventually([&] { return caseLog.contains(step); })) << step;
            }
        }
        // A missing text must not skip the quit below: the service waits for the socket to end.
        for (const std::string& expected : c.history) {
            const auto request = nextUi();
            EXPECT_TRUE(request) << expected;
            if (!request) break;
            EXPECT_EQ(withoutTime(request->Text), expected);
        }
        // Read after the history, which is possible because the two channels are separate and keep
        // what was sent until it is received.
        for (const std::string& expected : c.utterances) {
            const auto request = caseBus.InterpreterChannel.receiveFor(15s);
            EXPECT_TRUE(request) << expected;
            if (!request) break;
            EXPECT_EQ(request->Utterance, expected);
        }
        caseBus.RecognizerQuitChannel.send(true);
        caseWaitGroup.wait();
        // Taken after the recognizer has stopped, so that all its output is included. GoogleTest
        // allows one capture of a stream at a time, so this one has to end before the next case
        // starts another.
        const std::string standardOutput = ::testing::internal::GetCapturedStdout();

        // The loops above took just the expected messages; anything left over is a surplus text or
        // utterance. An empty master channel shows that none of these failures counts as fatal.
        EXPECT_EQ(caseBus.UiChannel.size(), 0u);
        EXPECT_EQ(caseBus.InterpreterChannel.size(), 0u);
        EXPECT_EQ(caseBus.MasterChannel.size(), 0u);
        const std::string logText = caseLog.text();
        for (const std::string& line : c.logLines) EXPECT_NE(logText.find(line), std::string::npos) << line;
        EXPECT_NE(logText.find("Recognizer: Deepgram config: {SecretKey:******** Model:nova-2 Alternatives:2"),
                  std::string::npos);
        // The key must not appear in the UI texts, the log or the standard output; the header
        // check below shows that it was in use all the same.
        for (const std::string& output : texts) EXPECT_EQ(output.find(secretKey), std::string::npos) << output;
        EXPECT_EQ(logText.find(secretKey), std::string::npos);
        EXPECT_EQ(standardOutput.find(secretKey), std::string::npos);

        const auto connections = service.connections();
        EXPECT_EQ(frameSummary(connections), c.frames);
        // A replacement socket has to ask for the same stream with the same key as the first.
        for (const auto& connection : connections) {
            EXPECT_EQ(connection.target, streamQuery);
            EXPECT_EQ(connection.authorization, "Token " + secretKey);
        }
    }
}

// Compares the bytes of two different buffers with the frames received, which shows that they are
// neither changed, joined nor reordered.
TEST_F(DeepgramTest, AudioGoesOutAsItCameAndQuitClosesTheStream) {
    support::TemporaryDirectory directory;
    FakeLiveService service(directory.path(), [](const FakeLiveService::Frame&, int) {
        return FakeLiveService::Reply{};
    });
    FakeLiveService::trust(service.certificateFile());
    configure(service.url());
    startAndExpectReadiness();
    const std::vector<std::uint8_t> first = audioBuffer();
    const std::vector<std::uint8_t> second = audioBuffer();
    for (const auto& buffer : {first, second}) {
        bus.RecognizerChannel.send(
            messaging::RecognizerRequest{.Type = messaging::RecognizerRequestType_Buffer, .Buffer = buffer});
    }
    // The quit travels on another channel than the audio. Waiting for both frames first makes sure
    // that it cannot overtake them.
    ASSERT_TRUE(support::eventually([&] { return frameSummary(service.connections()) == "aa"; }));
    quit();
    const auto connections = service.connections();
    // These two must be ASSERTs, since the lines below index into the connection and its frames.
    ASSERT_EQ(connections.size(), 1u);
    ASSERT_EQ(frameSummary(connections), "aaC");
    EXPECT_EQ(connections[0].frames[0].data, std::string(first.begin(), first.end()));
    EXPECT_EQ(connections[0].frames[1].data, std::string(second.begin(), second.end()));
}

// Quitting tells the service that the stream ends but does not wait for a service that never
// answers the close.
TEST_F(DeepgramTest, QuitDoesNotWaitForAServiceThatIgnoresTheClose) {
    support::TemporaryDirectory directory;
    FakeLiveService service(directory.path(), [](const FakeLiveService::Frame& frame, int) {
        // Only the CloseStream is held; the audio before it is handled without delay.
        return FakeLiveService::Reply{.hold = frame.data == deepgram::closeStreamMessage ? 5s : 0s};
    });
    FakeLiveService::trust(service.certificateFile());
    configure(service.url());
    startAndExpectReadiness();
    sendAudio();
    // The quit must meet an open socket that has carried audio; otherwise there might be no stream
    // to close.
    ASSERT_TRUE(support::eventually([&] { return frameSummary(service.connections()) == "a"; }));
    const auto quitAt = std::chrono::steady_clock::now();
    quit();
    // The service holds the close for 5 s, so a quit that waited for it could not stay under this
    // limit.
    EXPECT_LT(std::chrono::steady_clock::now() - quitAt, 1s);
    // The CloseStream was still delivered, although nobody waited for its answer.
    EXPECT_EQ(frameSummary(service.connections()), "aC");
}

// Connecting over a network that carries nothing takes its time limits, but quitting does not
// wait for them.
TEST_F(DeepgramTest, QuitEndsAConnectionAttemptAtOnce) {
    support::TemporaryDirectory directory;
    FakeLiveService service(directory.path(), [](const FakeLiveService::Frame&, int) { return FakeLiveService::Reply{}; });
    // Set before any audio is sent, as the first buffer starts the connection attempt.
    service.stallHandshakes();
    FakeLiveService::trust(service.certificateFile());
    configure(service.url());
    startAndExpectReadiness();
    sendAudio();
    // The service lists a connection even though its handshake does not finish. Seeing it here
    // means that the quit falls in the middle of the attempt.
    ASSERT_TRUE(support::eventually([&] { return service.connections().size() == 1; }));
    const auto quitAt = std::chrono::steady_clock::now();
    quit();
    EXPECT_LT(std::chrono::steady_clock::now() - quitAt, 1s);
    // An attempt broken off by quitting is not reported as a failed start.
    EXPECT_EQ(bus.MasterChannel.size(), 0u);
}

// A service that stops reading fills the connection until a write can make no progress: the
// utterance ends with an error line instead of holding the recognizer, and the next utterance
// gets a fresh socket.
TEST_F(DeepgramTest, AServiceThatStopsReadingCostsOneUtterance) {
    support::TemporaryDirectory directory;
    int audioFrames = 0;  // on the service's thread
    // The counter is captured by reference and so is declared before the service that uses it. The
    // first connection stalls at its fifth audio frame and never answers; later ones answer each
    // Finalize.
    FakeLiveService service(directory.path(), [&audioFrames](const FakeLiveService::Frame& frame, int connection) {
        FakeLiveService::Reply reply;
        if (connection == 0) {
            // Longer than a write may wait.
            if (frame.binary && ++audioFrames == 5) reply.hold = 5s;
        } else if (frame.data == deepgram::finalizeMessage) {
            reply.messages.push_back(finalResult("theta", 0.9));
        }
        return reply;
    });
    FakeLiveService::trust(service.certificateFile());
    configure(service.url());
    startAndExpectReadiness();
    // Far more than the connection's buffers hold.
    for (int buffer = 0; buffer < 6000; ++buffer) sendAudio();
    // Ends the failed utterance. The 6000 buffers come to 19.2 million bytes, and however many are
    // left when the write fails, they yield a single error line; the audio sent after this end
    // starts a new utterance.
    sendEnd();
    const auto failed = bus.UiChannel.receiveFor(15s);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->Text, "\n1. Recognizer: ERROR: could not send data. ");
    sendAudio();
    sendEnd();
    const auto next = bus.UiChannel.receiveFor(15s);
    ASSERT_TRUE(next);
    EXPECT_EQ(withoutTime(next->Text), "\n2. Recognizer (Nms): \"theta\" -> ");
    quit();
    // One socket for each utterance: the rest of the failed one did not open another.
    ASSERT_EQ(service.connections().size(), 2u);
    // The limit for a write is 2000 ms, well below the 5 s for which the service stops reading.
    EXPECT_TRUE(logged.contains("Recognizer: could not send data: no progress within 2000 ms")) << logged.text();
}

// Both kinds of failure, a refused connection and a failed TLS handshake, must use up three
// attempts and then send one fatal message.
TEST_F(DeepgramTest, NoConnectionAfterThreeAttemptsDisablesTheRecognizer) {
    struct Failure {
        std::string name;
        // A function rather than a string, so that a service is started only when its own case
        // runs.
        std::function<std::string(const std::filesystem::path&)> url;  // made in the given directory
        std::string attemptFailure;
    };
    // Owns the service that the second case creates, which has to live on after the lambda returns
    // its address. It is declared first because the lambda captures it by reference.
    std::unique_ptr<FakeLiveService> untrusted;
    const std::vector<Failure> failures = {
        {"refused", [](const std::filesystem::path&) { return FakeLiveService::refusingUrl(); },
         "Recognizer: connection attempt 3 of 3 failed: connect: "},
        {"certificate not trusted",
         [&untrusted](const std::filesystem::path& directory) {
             untrusted = std::make_unique<FakeLiveService>(
                 directory, [](const FakeLiveService::Frame&, int) { return FakeLiveService::Reply{}; });
             return untrusted->url();
         },
         "Recognizer: connection attempt 3 of 3 failed: TLS handshake: certificate verify failed"},
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.name);
        LoggedDirectory caseLog;
        messaging::Bus caseBus;
        messaging::WaitGroup caseWaitGroup;
        // Trusts only a certificate that no service here presents.
        FakeLiveService other(caseLog.path(), [](const FakeLiveService::Frame&, int) { return FakeLiveService::Reply{}; });
        support::TemporaryDirectory elsewhere;
        // Calling url starts the untrusted service where the case needs one. It gets a directory
        // of its own, apart from the one that the other service uses.
        configure(failure.url(elsewhere.path()));
        FakeLiveService::trust(other.certificateFile());
        NewRecognizer(recognizerSettings)->Start(caseBus, caseWaitGroup);
        // The ready text and the microphone shown on; both come although no connection will
        // succeed.
        ASSERT_TRUE(caseBus.UiChannel.receiveFor(15s));
        ASSERT_TRUE(caseBus.UiChannel.receiveFor(15s));
        // The first buffer sets off the three attempts. The other two and the end are there to
        // show that the same utterance does not start a new round.
        for (int buffer = 0; buffer < 3; ++buffer) {
            caseBus.RecognizerChannel.send(
                messaging::RecognizerRequest{.Type = messaging::RecognizerRequestType_Buffer, .Buffer = audioBuffer()});
        }
        caseBus.RecognizerChannel.send(messaging::RecognizerRequest{.Type = messaging::RecognizerRequestType_Buffer});
        const auto fatal = caseBus.MasterChannel.receiveFor(15s);
        ASSERT_TRUE(fatal);
        EXPECT_EQ(fatal->Type, messaging::MasterRequestType_StartFailure);
        EXPECT_EQ(fatal->Text, "Recognizer: error connecting socket");
        caseBus.RecognizerQuitChannel.send(true);
        caseWaitGroup.wait();
        // Tried three times, once only: the rest of the utterance was not tried again.
        EXPECT_EQ(caseBus.MasterChannel.size(), 0u);
        EXPECT_EQ(caseBus.UiChannel.size(), 0u);
        const std::string logText = caseLog.text();
        EXPECT_NE(logText.find(failure.attemptFailure), std::string::npos) << logText;
        EXPECT_EQ(logText.find("connection attempt 4"), std::string::npos);
        EXPECT_EQ(logText.find(secretKey), std::string::npos);
        // Ends the service before elsewhere, the directory it was given, is destroyed. In the
        // refused case there is none and this does nothing.
        untrusted.reset();
    }
}

// The service's refusal of the key is final at once: one connection, no waiting for the end of
// a refusal that the service never ends, and the program is told at once.
TEST_F(DeepgramTest, ARefusalByTheServiceIsFinalAtOnce) {
    for (const std::string refusal : {"401 Unauthorized", "403 Forbidden"}) {
        SCOPED_TRACE(refusal);
        LoggedDirectory caseLog;
        messaging::Bus caseBus;
        messaging::WaitGroup caseWaitGroup;
        FakeLiveService service(caseLog.path(), [](const FakeLiveService::Frame&, int) { return FakeLiveService::Reply{}; });
        // Has to be set before the audio below makes the recognizer connect.
        service.refuseUpgrades(refusal);
        FakeLiveService::trust(service.certificateFile());
        configure(service.url());
        NewRecognizer(recognizerSettings)->Start(caseBus, caseWaitGroup);
        ASSERT_TRUE(caseBus.UiChannel.receiveFor(15s));
        ASSERT_TRUE(caseBus.UiChannel.receiveFor(15s));
        caseBus.RecognizerChannel.send(
            messaging::RecognizerRequest{.Type = messaging::RecognizerRequestType_Buffer, .Buffer = audioBuffer()});
        // A shorter limit than the 15 s used elsewhere, because the refusal has to be passed on
        // without waiting for the response to end.
        const auto fatal = caseBus.MasterChannel.receiveFor(5s);
        ASSERT_TRUE(fatal);
        EXPECT_EQ(fatal->Type, messaging::MasterRequestType_StartFailure);
        EXPECT_EQ(fatal->Text, "Recognizer: error connecting socket");
        caseBus.RecognizerQuitChannel.send(true);
        caseWaitGroup.wait();
        // A single connection, in contrast to the three attempts made when the network or the
        // handshake fails.
        EXPECT_EQ(service.connections().size(), 1u);
        EXPECT_TRUE(caseLog.contains("Recognizer: could not connect: the service refused the stream: " + refusal))
            << caseLog.text();
        EXPECT_FALSE(caseLog.contains(secretKey));
    }
}

// Drives the socket directly, without a recognizer or a bus, so that the interval can be set to 20
// ms and the test stays quick.
TEST(DeepgramSocketTest, KeepAlivesGoOutWhileIdle) {
    support::TemporaryDirectory directory;
    FakeLiveService service(directory.path(), [](const FakeLiveService::Frame&, int) {
        return FakeLiveService::Reply{};
    });
    FakeLiveService::trust(service.certificateFile());
    settings::DeepgramRecognizer config{.Url = service.url()};
    auto endpoint = deepgram::serviceEndpoint(config);
    ASSERT_TRUE(endpoint);
    auto socket = deepgram::LiveSocket::connect(
        {.endpoint = *endpoint, .authorization = "Token k", .keepAliveInterval = 20ms},
        {.message = [](std::string_view) {}, .closed = [](const std::string&) {}});
    ASSERT_TRUE(socket) << socket.error().message();
    // Counts the keep-alives on the first connection, adding 1 for each frame that equals the
    // message. The connections are fetched anew on each call, so polling sees frames that arrived
    // in between.
    auto keepAlives = [&] {
        int count = 0;
        const auto connections = service.connections();
        for (const auto& frame : connections.at(0).frames) count += frame.data == deepgram::keepAliveMessage;
        return count;
    };
    // Two are needed to show that the message repeats and is not sent just once.
    EXPECT_TRUE(support::eventually([&] { return keepAlives() >= 2; }));
    (*socket)->close();
    EXPECT_FALSE((*socket)->isOpen());
    // The CloseStream must be the last frame, so no keep-alive may follow it.
    EXPECT_EQ(service.connections().at(0).frames.back().data, deepgram::closeStreamMessage);
}

// Checks how an address is split into host, port and request target, and which addresses are
// refused with which text.
TEST(DeepgramProtocolTest, ServiceAddressAndQuery) {
    struct AddressCase {
        std::string url;
        std::int64_t alternatives;
        std::string model;
        std::string host, port, target;  // empty host: refused with error
        std::string error;
    };
    // The parameters that follow the model when no number of alternatives is given. With one,
    // "alternatives" stands between punctuate and endpointing, which is why that row spells out
    // its whole target.
    const std::string tail = "language=en-US&punctuate=true&endpointing=false&encoding=linear16&sample_rate=16000&channels=1";
    // An address without a port gets 443 and one without a path gets "/". A query already in the
    // address stays in front, with the parameters appended after "&". An empty model and 0
    // alternatives leave their parameters out, and the model is percent-encoded: "a b&c" becomes
    // "a%20b%26c". A colon with no port after it is refused and does not fall back to 443.
    const std::vector<AddressCase> cases = {
        {"", 0, "nova-2", "api.deepgram.com", "443", "/v1/listen?model=nova-2&" + tail, ""},
        {"wss://speech.example:8443/v1/listen?tier=x", 3, "", "speech.example", "8443",
         "/v1/listen?tier=x&language=en-US&punctuate=true&alternatives=3&endpointing=false&encoding=linear16"
         "&sample_rate=16000&channels=1",
         ""},
        {"wss://host.example", 0, "a b&c", "host.example", "443", "/?model=a%20b%26c&" + tail, ""},
        {"wss://host.example?x=1", 0, "", "host.example", "443", "/?x=1&" + tail, ""},
        {"ws://host.example/v1/listen", 0, "", "", "", "", "the service address \"ws://host.example/v1/listen\" is not a wss:// address"},
        {"wss://host.example:/v1", 0, "", "", "", "", "the service address \"wss://host.example:/v1\" has no valid port"},
        {"wss://user@host.example/v1", 0, "", "", "", "", "the service address \"wss://user@host.example/v1\" has no valid host"},
        {"wss:///v1", 0, "", "", "", "", "the service address \"wss:///v1\" has no valid host"},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.url);
        const auto endpoint = deepgram::serviceEndpoint({.Model = c.model, .Alternatives = c.alternatives, .Url = c.url});
        if (!c.error.empty()) {
            ASSERT_FALSE(endpoint);
            EXPECT_EQ(endpoint.error().message(), c.error);
            // A refused address has no endpoint to look into, so the checks below must be skipped.
            continue;
        }
        ASSERT_TRUE(endpoint) << endpoint.error().message();
        EXPECT_EQ(endpoint->host, c.host);
        EXPECT_EQ(endpoint->port, c.port);
        EXPECT_EQ(endpoint->target, c.target);
    }
}

TEST(DeepgramProtocolTest, ConfigLineMasksTheKey) {
    EXPECT_EQ(deepgram::describeConfig({.SecretKey = secretKey, .Model = "nova-2", .Alternatives = 3, .MinConfidence = 0.25,
                                        .Url = "wss://h/v1"}),
              "{SecretKey:******** Model:nova-2 Alternatives:3 MinConfidence:0.25 Url:wss://h/v1}");
    // Without a key there is no mask either, so the log line still tells whether a key was set.
    EXPECT_EQ(deepgram::describeConfig({}), "{SecretKey: Model: Alternatives:0 MinConfidence:0 Url:}");
}

// A bad address is found at the start, before any audio. The fatal message takes the place of the
// ready text, and the microphone is never switched on.
TEST_F(DeepgramTest, AnAddressThatIsNotWssFailsTheStart) {
    configure("https://speech.example/v1/listen");
    NewRecognizer(recognizerSettings)->Start(bus, waitGroup);
    const auto fatal = bus.MasterChannel.receiveFor(15s);
    ASSERT_TRUE(fatal);
    EXPECT_EQ(fatal->Text,
              "Recognizer: error creating client: the service address \"https://speech.example/v1/listen\" is not a "
              "wss:// address");
    // Quitting must also work after a failed start: the wait has to return although no recognizer
    // became ready.
    quit();
    EXPECT_EQ(bus.UiChannel.size(), 0u);
    EXPECT_EQ(bus.MicrophoneChannel.size(), 0u);
}

}  // namespace
}  // namespace voxmere::recognizer
