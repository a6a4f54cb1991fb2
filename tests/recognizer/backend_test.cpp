// The back ends' start-up failures through the real libraries, and the pieces of the back ends
// that turn engine output into alternatives.

#include <gtest/gtest.h>

#include <filesystem>

#include "messaging/bus.h"
#include "recognizer/factory.h"
#include "recognizer/recognizer.h"
#include "recognizer/registry.h"
#include "recognizer/engines/vosk/vosk_result.h"
#include "recognizer/engines/whispercpp/whispercpp_transcript.h"
#include "settings/settings.h"

namespace voxmere::recognizer {
namespace {

class BackEndTest : public ::testing::Test {
protected:
    // Starts the named back end on settings, expects its start to fail with the error, and
    // stops it.
    void expectFatalStart(const std::string& name, const std::string& loadingText,
                          const std::string& error) {
        // A fresh bus for each call means that messages left from an earlier start cannot be
        // mistaken for this one's.
        messaging::Bus bus;
        messaging::WaitGroup waitGroup;
        recognizerSettings.Recognizer = name;
        NewRecognizer(recognizerSettings)->Start(bus, waitGroup);
        // An empty loading text means that no such message is expected; one sent anyway would show
        // up in the checks below.
        if (!loadingText.empty()) {
            // The time limit turns a back end that never reports into a failed test instead of a
            // hanging one.
            auto loading = bus.UiChannel.receiveFor(std::chrono::seconds(10));
            ASSERT_TRUE(loading);
            EXPECT_EQ(loading->Type, messaging::UiRequestType_UtteranceComplete);
            EXPECT_EQ(loading->Text, loadingText);
        }
        // The supervisor hears of it and keeps the program up; nothing ends it.
        auto fatal = bus.MasterChannel.receiveFor(std::chrono::seconds(10));
        ASSERT_TRUE(fatal);
        EXPECT_EQ(fatal->Type, messaging::MasterRequestType_StartFailure);
        EXPECT_EQ(fatal->Text, error);
        EXPECT_EQ(bus.ErrorChannel.size(), 0u);
        // The task waits for the quit signal instead of ending on its own.
        bus.RecognizerQuitChannel.send(true);
        // The task uses the bus, so it has to finish before the bus goes out of scope. Waiting
        // also makes the checks below final, since nothing can be sent after them.
        waitGroup.wait();
        EXPECT_EQ(bus.MicrophoneChannel.size(), 0u);
        EXPECT_EQ(bus.UiChannel.size(), 0u);
    }

    // Tests set the model path here before calling expectFatalStart, which itself fills in only
    // the recognizer's name.
    settings::SettingsData recognizerSettings;
};

// The settings refuse these names; started anyway, the back end reports that it is missing.
TEST_F(BackEndTest, RecognizersMissingFromTheBuildReportThatTheyAreMissing) {
    std::vector<std::string> names{"no such recognizer"};
    for (const Backend& backend : backends()) {
        // A registered back end without a create function was left out of this build, so the list
        // of names depends on how the tests were built.
        if (!backend.create) names.emplace_back(backend.name);
    }
    for (const std::string& name : names) {
        expectFatalStart(name, "", "Recognizer: the " + name + " recognizer is not available in this build");
    }
}

TEST_F(BackEndTest, VoskWithMissingModelIsFatal) {
#ifndef VOXMERE_HAVE_VOSK
    // The skip returns here, so the lines below are compiled in every build but run only where the
    // library is present.
    GTEST_SKIP() << "built without Vosk";
#endif
    recognizerSettings.VoskRecognizerConfig.Model = "no/such/vosk-model";
    expectFatalStart("vosk", "\nLoading Vosk speech recognition model, this may take a minute...",
                     "Recognizer: error creating model: vosk: cannot load model from "
                     "no/such/vosk-model");
}

TEST_F(BackEndTest, WhisperWithMissingModelIsFatal) {
#ifndef VOXMERE_HAVE_WHISPER
    GTEST_SKIP() << "built without whisper.cpp";
#endif
    recognizerSettings.WhisperCppRecognizerConfig.Model = "no/such/ggml-model.bin";
    ::testing::internal::CaptureStderr();  // whisper.cpp explains the failure on stderr
    // An assertion that fails inside the helper returns only from the helper, so the capture of
    // stderr is still ended below.
    expectFatalStart("whispercpp", "\nLoading Whisper speech recognition model...",
                     "Recognizer: error creating model: Failed to load whisper model: 1");
    ::testing::internal::GetCapturedStderr();
}

TEST_F(BackEndTest, PocketsphinxWithMissingModelFailsWithTheLibrarysReason) {
#ifndef VOXMERE_HAVE_POCKETSPHINX
    GTEST_SKIP() << "built without PocketSphinx";
#endif
    recognizerSettings.PocketsphinxRecognizerConfig.Model = "no/such/en-us";
    expectFatalStart("pocketsphinx", "\nLoading PocketSphinx speech recognition model...",
                     "Recognizer: error loading pocketsphinx model: could not load the pocketsphinx model: "
                     "Folder 'no/such/en-us' does not contain acoustic model definition 'mdef'");
}

TEST(VoskResultTest, AlternativesKeepOrderAndSurviveWordLists) {
    // The second alternative has a word list of the wrong type and must still give its text. The
    // third has a number for its text and no confidence, and it stays in the list with an empty
    // text and a confidence of 0, so later alternatives would keep their positions.
    const auto responses = parseVoskFinalResult(R"({
      "alternatives" : [{
          "confidence" : 312.5,
          "result" : [{"end" : 1.01, "start" : 0.48, "word" : "open"}],
          "text" : "open"
        }, {
          "confidence" : 290.25,
          "result" : "not a list",
          "text" : "hopen"
        }, {
          "text" : 7
        }]
    })");
    // This has to be an assertion, because the lines below index into the list.
    ASSERT_EQ(responses.size(), 3u);
    EXPECT_EQ(responses[0].text, "open");
    EXPECT_DOUBLE_EQ(responses[0].confidence, 312.5);
    EXPECT_EQ(responses[1].text, "hopen");
    EXPECT_DOUBLE_EQ(responses[1].confidence, 290.25);
    EXPECT_EQ(responses[2].text, "");
    EXPECT_EQ(responses[2].confidence, 0);
}

TEST(VoskResultTest, UnreadableResultsGiveNoAlternatives) {
    // The inputs are empty, cut off, without alternatives, with alternatives that are not a list,
    // and with a list at the top level.
    for (const char* json : {"", "{", R"({"text" : "single result form"})",
                             R"({"alternatives" : {}})", "[1, 2]"}) {
        EXPECT_TRUE(parseVoskFinalResult(json).empty()) << json;
    }
}

TEST(VoskResultTest, PartialResultGivesItsTextOrNothing) {
    struct Case {
        const char* json;
        const char* text;
    };
    // A partial result that is empty, not a string, missing or unreadable gives the same empty
    // text, so callers need no separate error case.
    for (const Case& c : {Case{R"({"partial" : "double click"})", "double click"}, Case{R"({"partial" : ""})", ""},
                          Case{R"({"partial" : 3})", ""}, Case{R"({"text" : "final form"})", ""}, Case{"{", ""}}) {
        EXPECT_EQ(parseVoskPartialResult(c.json), c.text) << c.json;
    }
}

TEST(WhisperTranscriptTest, AnnotationsAndBlanksAreDroppedTextIsTrimmedAndSelected) {
    struct Case {
        std::string transcript;
        std::string sent;  // empty: nothing sent
        std::string logLine;
    };
    // Text wholly in brackets, parentheses or asterisks describes a sound and is not sent to the
    // interpreter. A transcript with nothing but blanks is logged differently from such an
    // annotation. Trimming removes the outer blanks but keeps the full stop, so "  scroll down. "
    // is sent as "scroll down.".
    const std::vector<Case> cases{
        {"", "", "Recognizer: no results\n"},
        {"  \n ", "", "Recognizer: no results\n"},
        {" [BLANK_AUDIO]", "", "Recognizer: non-text results\n"},
        {"(music)", "", "Recognizer: non-text results\n"},
        {" *laughs*", "", "Recognizer: non-text results\n"},
        {"  scroll down. ", "scroll down.", "  100.0000 | \"scroll down.\"\n\n"},
    };
    for (const Case& c : cases) {
        messaging::Bus bus;
        Selection selection;
        ::testing::internal::CaptureStdout();
        handleWhisperTranscript(bus, selection, c.transcript);
        const std::string log = ::testing::internal::GetCapturedStdout();
        // Only the end of the log is compared, so other lines may come before it.
        EXPECT_TRUE(log.ends_with(c.logLine)) << log;
        // The receive does not wait, so the phrase has to be in the channel by the time the
        // handler returns.
        auto sent = bus.InterpreterChannel.tryReceive();
        EXPECT_EQ(sent ? sent->Utterance : "", c.sent) << c.transcript;
    }
}

}  // namespace
}  // namespace voxmere::recognizer
