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

class VoskEarlyEndToEnd : public SpeechEndToEnd {
protected:
    std::string recognizerSettings() const override {
        return "recognizer: vosk\nvoskRecognizerConfig:\n  model: " VOXMERE_TEST_VOSK_MODEL
               "\nendUtteranceOnCommand: true\n";
    }
};

// With the early end on, a phrase said with a short pause inside stays one utterance although
// its first word alone is a complete command: the pause is shorter than the quiet a command must
// be followed by before it ends the utterance.
TEST_F(VoskEarlyEndToEnd, ADipInsideAPhraseDoesNotSplitIt) {
    LoggingWindow window;
    ASSERT_TRUE(window.ready());
    window.timeout_ = 30s;
    const fs::path word = root / "word.wav", paused = root / "paused.wav", phrase = root / "phrase.wav";
    // The word without the silence the synthesiser puts around it.
    ASSERT_EQ(shell(fmt::format("espeak-ng -v en-us --stdout hello | sox -t wav - -r 16000 -c 1 -b 16 "
                                "-e signed-integer {} silence 1 0.01 1% reverse silence 1 0.01 1% reverse",
                                word.string())),
              0);
    // 250 ms of silence between the two words, a dip like a speaker's between two words.
    ASSERT_EQ(shell(fmt::format("sox {} {} pad 0 0.25", word.string(), paused.string())), 0);
    ASSERT_EQ(shell(fmt::format("sox {} {} {} pad 1.0 0.3", paused.string(), word.string(), phrase.string())), 0);
    startProgram();
    ASSERT_TRUE(waitForLog("Microphone: started stream")) << read(start / "log.txt");
    keepFocus(window);

    speak(phrase);
    EXPECT_EQ(window.keysyms(3), (std::vector<unsigned long>{XK_o, XK_k, XK_Return}));
    EXPECT_TRUE(waitForLog("WM_VOXMERE_APPEND_HISTORY: \n1. Recognizer ("));
    // Longer than the gap: a second piece would have its entry by now.
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(stopProgram(), 0);
    const std::string log = read(start / "log.txt");
    EXPECT_EQ(count(log, "Microphone: completing utterance"), 1u) << log;
    EXPECT_EQ(log.find("\n2. Recognizer"), std::string::npos) << log;
}

}  // namespace
}  // namespace voxmere::testing
