// Result selection: the logged tables byte for byte, the tie and minimum-confidence rules, and
// what reaches the history and the interpreter.

#include <gtest/gtest.h>
#include <re2/re2.h>

#include "log/log.h"
#include "messaging/bus.h"
#include "recognizer/recognizer.h"
#include "settings/settings_data.h"

namespace voxmere::recognizer {
namespace {

using settings::RecognitionBias;

// The expression is held twice: as text, which the log prints between backquotes, and compiled,
// which does the matching. Both must come from the same string or the log would show a pattern
// that was not used.
std::shared_ptr<const RecognitionBias> bias(const std::string& expression, double factor) {
    RE2::Options options;
    options.set_case_sensitive(false);
    auto bias = std::make_shared<RecognitionBias>();
    bias->Expression = expression;
    bias->Factor = factor;
    bias->Reg = std::make_shared<const RE2>(expression, options);
    return bias;
}

// The bias of a command: whole word, any case.
std::shared_ptr<const RecognitionBias> commandBias(const std::string& name, double factor) {
    // The name goes into the pattern unescaped, so it must hold no characters special to RE2. The
    // whole pattern, "(?i)" included, is what the "BIAS APPLIED" table shows.
    return bias("(?i)\\b" + name + "\\b", factor);
}

// GoogleTest makes a new fixture for each test, so biases, queued messages and utterance numbers
// never carry over from one test to the next.
class SelectionTest : public ::testing::Test {
protected:
    // Runs the selection and answers what it logged.
    std::string select(std::vector<response> responses, double minConfidence = 0) {
        ::testing::internal::CaptureStdout();
        // Selection writes the weighted confidences back into the vector it is given. Here that is
        // the helper's own copy; tests that look at the weights call selection.select with their
        // own vector instead.
        selection.select(bus, responses, minConfidence);
        return ::testing::internal::GetCapturedStdout();
    }

    // The utterance that reached the interpreter, if any; checks that the history got its start.
    std::optional<std::string> sentUtterance() {
        // Takes one message from each channel without waiting, so a call uses up the result of one
        // selection and a test that needs the raw messages must not call it first.
        auto interpreter = bus.InterpreterChannel.tryReceive();
        auto ui = bus.UiChannel.tryReceive();
        // The two messages go together: an utterance without its history entry, or an entry
        // without its utterance, is a failure.
        EXPECT_EQ(interpreter.has_value(), ui.has_value());
        if (!interpreter) return std::nullopt;
        EXPECT_EQ(interpreter->Type, messaging::InterpreterRequestType_Utterance);
        EXPECT_EQ(ui->Type, messaging::UiRequestType_UtteranceInfo);
        // Only the end of the text is compared, because the number and elapsed time before it
        // vary. For "open file" it is `ms): "open file" -> `.
        EXPECT_TRUE(ui->Text.ends_with("ms): " + log::quote(interpreter->Utterance) + " -> "))
            << ui->Text;
        return interpreter->Utterance;
    }

    messaging::Bus bus;
    Selection selection;
};

TEST_F(SelectionTest, LogsUnbiasedTableOnlyWhenNoBiasMatches) {
    selection.setBiases({commandBias("scroll", 1.2)});
    const std::string log = select({{0.91, "open file"}, {0.5, "open \"files\""}});
    // Confidences are right-aligned in ten columns with four decimals, and quotes inside an
    // utterance are escaped. With no matching bias, neither the bias table nor the second result
    // table may appear.
    EXPECT_EQ(log,
              "\nUNBIASED RECOGNITION RESULTS:\nConfidence | Utterance\n"
              "    0.9100 | \"open file\"\n"
              "    0.5000 | \"open \\\"files\\\"\"\n"
              "\n");
    EXPECT_EQ(sentUtterance(), "open file");
}

// Each back end's task weighs by its own biases: another task's update never reaches it.
TEST_F(SelectionTest, BiasesBelongToTheirOwnSelection) {
    Selection other;
    other.setBiases({commandBias("scroll", 2.0)});
    // Without biases 1.0 beats 0.9. In `other` the factor 2.0 lifts "scroll down" to 1.8, so the
    // same input gives the other answer.
    select({{1.0, "close window"}, {0.9, "scroll down"}});
    EXPECT_EQ(sentUtterance(), "close window");
    std::vector<response> responses{{1.0, "close window"}, {0.9, "scroll down"}};
    ::testing::internal::CaptureStdout();
    other.select(bus, responses, 0);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(sentUtterance(), "scroll down");
}

TEST_F(SelectionTest, BiasesCanReorderAndAllMatchingLinesAreLogged) {
    // "close window" falls to 1.0 * 0.5 = 0.5 and "scroll down" rises to 0.9 * 1.2 = 1.08, which
    // turns the order round. The tables still list the rows as they arrived, not by confidence.
    selection.setBiases({bias("close", 0.5), commandBias("scroll", 1.2)});
    const std::string log = select({{1.0, "close window"}, {0.9, "scroll down"}});
    EXPECT_EQ(log,
              "\nUNBIASED RECOGNITION RESULTS:\nConfidence | Utterance\n"
              "    1.0000 | \"close window\"\n"
              "    0.9000 | \"scroll down\"\n"
              "\n"
              "BIAS APPLIED:\nBiasFactor | Utterance matches expression\n"
              "    0.5000 | \"close window\" matches `close`\n"
              "    1.2000 | \"scroll down\" matches `(?i)\\bscroll\\b`\n"
              "\nBIASED RECOGNITION RESULTS:\nConfidence | Utterance\n"
              "    0.5000 | \"close window\"\n"
              "    1.0800 | \"scroll down\"\n"
              "\n");
    EXPECT_EQ(sentUtterance(), "scroll down");
}

TEST_F(SelectionTest, MatchingFactorsMultiply) {
    // "page up" matches both, giving 1.0 * 1.2 * 1.5 = 1.8, just above the unweighted 1.7. Either
    // factor alone would leave it behind at 1.2 or 1.5, so the test fails unless both are applied.
    selection.setBiases({bias("up", 1.2), bias("page", 1.5)});
    std::vector<response> responses{{1.0, "page up"}, {1.7, "pay job"}};
    ::testing::internal::CaptureStdout();
    selection.select(bus, responses, 0);
    ::testing::internal::GetCapturedStdout();
    EXPECT_DOUBLE_EQ(responses[0].confidence, 1.8);
    EXPECT_EQ(sentUtterance(), "page up");
}

TEST_F(SelectionTest, CommandBiasMatchesWholeWordsInAnyCase) {
    struct Case {
        std::string text;
        bool matches;
    };
    for (const Case& c : {Case{"Scroll down", true}, Case{"scrolling", false},
                          Case{"now SCROLL", true}, Case{"unscroll", false}}) {
        // Setting biases replaces the earlier ones. If they added up, "now SCROLL" in the third
        // round would be weighed several times over and not come out at 2.0.
        selection.setBiases({commandBias("scroll", 2.0)});
        std::vector<response> responses{{1.0, c.text}};
        ::testing::internal::CaptureStdout();
        selection.select(bus, responses, 0);
        const std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(responses[0].confidence, c.matches ? 2.0 : 1.0) << c.text;
        EXPECT_EQ(log.find("BIAS APPLIED") != std::string::npos, c.matches) << c.text;
        // The bias changes only the confidence: the text is sent with its case as heard, and also
        // when nothing matched.
        EXPECT_EQ(sentUtterance(), c.text);
    }
}

TEST_F(SelectionTest, TieKeepsTheEarlierAlternative) {
    // A later alternative must be strictly better to win, so the engine's own order settles equal
    // confidences.
    select({{0.7, "first"}, {0.7, "second"}});
    EXPECT_EQ(sentUtterance(), "first");
}

TEST_F(SelectionTest, NothingIsSentWithoutAPositiveNonEmptyBest) {
    struct Case {
        std::vector<response> responses;
        double minConfidence;
        std::string lastLine;
    };
    // A best confidence of zero or below counts as an empty transcript even where there is text.
    // An empty text that scores best is not passed over for "words" at 0.4. The minimum is
    // exclusive: 0.6 against a minimum of 0.6 is refused.
    const std::vector<Case> cases{
        {{}, 0, "Recognizer: no transcript received\n"},
        {{{0, "zero"}, {-1, "negative"}}, 0, "Recognizer: empty transcript\n"},
        {{{0.9, ""}, {0.4, "words"}}, 0, "Recognizer: empty transcript\n"},
        {{{0.6, "just"}}, 0.6, "Recognizer: no transcript above minimum confidence\n"},
        {{{0.6, "just"}}, 0.7, "Recognizer: no transcript above minimum confidence\n"},
    };
    for (const Case& c : cases) {
        // A refused result must not use up an utterance number, or the history would show gaps.
        const int before = bus.utterances.current();
        const std::string log = select(c.responses, c.minConfidence);
        EXPECT_TRUE(log.ends_with(c.lastLine)) << log;
        EXPECT_EQ(sentUtterance(), std::nullopt);
        EXPECT_EQ(bus.utterances.current(), before);
    }
}

// A transcript beyond the limit, from any engine, is refused with a warning line and never
// typed; a shorter alternative can still be chosen, and one at the limit passes.
TEST_F(SelectionTest, TranscriptsLongerThanTheLimitAreRefused) {
    const std::string atLimit(MaxTranscriptBytes, 'a');
    const std::string overLimit(MaxTranscriptBytes + 1, 'a');
    const std::string huge(1024 * 1024, 'b');

    // The refused transcript is dropped before the tables are written, so when it was the only one
    // the rest runs as for an empty list.
    std::string log = select({{0.9, huge}});
    EXPECT_EQ(log, "Recognizer: transcript refused: 1048576 bytes, longer than 4096 bytes\n"
                   "Recognizer: no transcript received\n");
    EXPECT_EQ(sentUtterance(), std::nullopt);

    // The refused text has the higher confidence, 0.9 against 0.5, so the second can win only if
    // the first is out before the best is chosen.
    log = select({{0.9, overLimit}, {0.5, "second best"}});
    EXPECT_TRUE(log.starts_with("Recognizer: transcript refused: 4097 bytes, longer than 4096 bytes\n")) << log;
    EXPECT_EQ(log.find(overLimit), std::string::npos) << "the refused text is logged";
    EXPECT_EQ(sentUtterance(), "second best");

    select({{0.9, atLimit}});
    EXPECT_EQ(sentUtterance(), atLimit);
}

TEST_F(SelectionTest, HistoryStartCarriesNumberElapsedTimeAndQuotedText) {
    // Backdating the start by 1500 ms gives the elapsed time a known lower bound without sleeping;
    // the upper bound below is wide so that a slow machine still passes.
    selection.setResponseStart(messaging::Clock::now() - std::chrono::milliseconds(1500));
    const int before = bus.utterances.current();
    select({{0.8, "say \"hi\""}});
    auto ui = bus.UiChannel.tryReceive();
    ASSERT_TRUE(ui);
    int number = 0;
    int milliseconds = 0;
    // FullMatch has to cover the whole text, so the leading line break and the trailing arrow with
    // its space are checked too.
    ASSERT_TRUE(RE2::FullMatch(ui->Text, R"(\n(\d+)\. Recognizer \((\d+)ms\): "say \\"hi\\"" -> )",
                               &number, &milliseconds))
        << ui->Text;
    EXPECT_EQ(number, before + 1);
    EXPECT_GE(milliseconds, 1500);
    EXPECT_LT(milliseconds, 60000);
    auto interpreter = bus.InterpreterChannel.tryReceive();
    ASSERT_TRUE(interpreter);
    // The interpreter gets the plain text; the quotes and escapes belong to the history line only.
    EXPECT_EQ(interpreter->Utterance, "say \"hi\"");
    // The interpreter's completion finds the entry by its number.
    EXPECT_EQ(ui->UtteranceNumber, before + 1);
    EXPECT_EQ(interpreter->UtteranceNumber, before + 1);
    EXPECT_EQ(bus.utterances.current(), before + 1);
    // Numbered error texts share the count.
    EXPECT_EQ(bus.utterances.next(), before + 2);
}

}  // namespace
}  // namespace voxmere::recognizer
