// Speech into a microphone all the way to an action on the desktop: synthetic speech is played
// into the private sound server's virtual microphone, the real program records it, the tiny
// generated Vosk model hears any loud stretch as its one word "open", and a command of the
// test's mode file bound to that word types into a window the test owns. Run under
// tests/support/with-pulseaudio and tests/support/with-xvfb.

#include <string>

#include "e2e/speech_end_to_end.h"

namespace voxmere::testing {
namespace {

class VoskSpeechEndToEnd : public SpeechEndToEnd {
protected:
    std::string recognizerSettings() const override {
        return "recognizer: vosk\nvoskRecognizerConfig:\n  model: " VOXMERE_TEST_VOSK_MODEL "\n";
    }
};

// Each spoken utterance becomes one numbered history entry: the recognizer's part with the
// word it heard, then the interpreter's part naming the command that ran.
TEST_F(VoskSpeechEndToEnd, SpokenWordRunsItsCommandOncePerUtterance) {
    LoggingWindow window;
    ASSERT_TRUE(window.ready());
    window.timeout_ = 30s;
    // A word without a stop consonant: the model would hear the silence of a closure (the p of
    // "open") as a gap between two words.
    const fs::path hello = speech("hello");
    startProgram();
    ASSERT_TRUE(waitForLog("Microphone: started stream")) << read(start / "log.txt");
    keepFocus(window);

    const std::vector<unsigned long> typed{XK_o, XK_k, XK_Return};
    for (int utterance = 1; utterance <= 2; ++utterance) {
        SCOPED_TRACE(utterance);
        speak(hello);
        EXPECT_EQ(window.keysyms(typed.size()), typed);
        // The entry is complete once the window layer has it.
        EXPECT_TRUE(waitForLog(fmt::format("WM_VOXMERE_APPEND_HISTORY: \n{}. Recognizer (", utterance)));
    }
    EXPECT_EQ(stopProgram(), 0);

    const std::string log = read(start / "log.txt");
    for (int utterance = 1; utterance <= 2; ++utterance) {
        EXPECT_EQ(historyEntry(log, utterance),
                  fmt::format("{}. Recognizer (Nms): \"open\" -> Interpreter: [open]", utterance))
            << log;
    }
    // Nothing but the two utterances: no third entry and no key beyond the two commands'.
    EXPECT_EQ(count(log, "Calling command: open"), 2u) << log;
    EXPECT_EQ(log.find("\n3. Recognizer"), std::string::npos) << log;
    window.timeout_ = 500ms;
    EXPECT_EQ(window.keysyms(1), std::vector<unsigned long>{});
}

}  // namespace
}  // namespace voxmere::testing
