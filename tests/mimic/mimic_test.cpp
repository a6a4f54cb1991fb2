/*
 * Follows a typed phrase from raw text to the program's message bus. A phrase must pass checks on
 * length, encoding and content; a client sends it framed as a byte count and a newline, and
 * delivery then turns it into a history entry for the UI and a request for the interpreter. The
 * Deliver tests call everything on the test's own thread and empty the bus channels themselves.
 * The utterance counter on the bus links the two messages, so the tests compare numbers with the
 * counter's value before the call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messaging/bus.h"
#include "mimic/mimic.h"
#include "recognizer/recognizer.h"

namespace voxmere::mimic {
namespace {

using namespace std::chrono_literals;

TEST(CheckPhrase, RefusesLongAndInvalidText) {
    struct Case {
        std::string phrase;
        std::string error;
    };
    // The limit counts bytes, not characters: 4096 passes and 4097 does not. An empty error means
    // the phrase is accepted. Blanks and punctuation alone hold no word, and the ideographic space
    // U+3000 counts as a blank, yet a lone hyphen is accepted.
    const std::vector<Case> cases{
        {"scroll down", ""},
        {"naïve €", ""},
        {std::string(4096, 'a'), ""},
        {std::string(4097, 'a'), "phrase refused: longer than 4096 bytes"},
        {"bad \xff byte", "phrase refused: not valid UTF-8"},
        {"overlong \xc0\xaf", "phrase refused: not valid UTF-8"},
        {"surrogate \xed\xa0\x80", "phrase refused: not valid UTF-8"},
        {"cut \xe2\x82", "phrase refused: not valid UTF-8"},
        // Nothing the interpreter would read as a word.
        {"", "phrase refused: no words"},
        {"  \t\n", "phrase refused: no words"},
        {"\"\"", "phrase refused: no words"},
        {" ?! \u3000.,", "phrase refused: no words"},
        {"\"a\"", ""},
        {"5", ""},
        {"-", ""},
    };
    for (const Case& c : cases) {
        MaybeError error = checkPhrase(c.phrase);
        // The phrase is cut to 20 bytes so that the long cases do not flood a failure message.
        EXPECT_EQ(error ? error->message() : "", c.error) << c.phrase.substr(0, 20);
    }
}

TEST(RequestReader, TakesALengthANewlineAndExactlyThatManyBytes) {
    struct Case {
        std::vector<std::string> pieces;
        RequestReader::Status status;
        std::string phraseOrProblem;
    };
    using enum RequestReader::Status;
    const std::string badHeader = "bad request: expected the phrase's length in bytes and a newline";
    // Pieces may break anywhere, even inside the number: "1" and "1\nscr" announce 11 bytes, and 3
    // + 3 + 5 bytes of phrase complete them. Newlines and zero bytes after the header belong to
    // the phrase. An oversized or zero length is refused from the header alone, and a header that
    // starts with something other than a digit is bad before any newline arrives.
    const std::vector<Case> cases{
        {{encodeRequest("scroll down")}, Complete, "scroll down"},
        {{"1", "1\nscr", "oll", " down"}, Complete, "scroll down"},
        {{"11\nscroll"}, Incomplete, ""},
        {{"11"}, Incomplete, ""},
        {{"3\nup\n"}, Complete, "up\n"},
        {{std::string("5\na\0b\nc", 7)}, Complete, std::string("a\0b\nc", 5)},
        {{"4096\n" + std::string(4096, 'a')}, Complete, std::string(4096, 'a')},
        {{"2\nup", "x"}, Bad, "bad request: more bytes than the length announced"},
        {{"2\nupx"}, Bad, "bad request: more bytes than the length announced"},
        {{"4097\n"}, Bad, "phrase refused: longer than 4096 bytes"},
        {{"99999999999999999999\n"}, Bad, badHeader},
        {{"0\n"}, Bad, "phrase refused: empty"},
        {{"\n"}, Bad, badHeader},
        {{"scroll down"}, Bad, badHeader},
        {{"-1\n"}, Bad, badHeader},
        {{" 5\nhello"}, Bad, badHeader},
    };
    for (const Case& c : cases) {
        RequestReader reader;
        RequestReader::Status status = Incomplete;
        // The status after the last piece is what counts: "2\nup" is a whole request by itself,
        // and the "x" that follows turns it bad.
        for (const std::string& piece : c.pieces) status = reader.add(piece);
        EXPECT_EQ(status, c.status) << c.pieces.front();
        if (status == Complete) {
            EXPECT_EQ(reader.phrase(), c.phraseOrProblem);
        } else if (status == Bad) {
            EXPECT_EQ(reader.problem(), c.phraseOrProblem);
        }
    }
}

TEST(Deliver, NumbersAndForwards) {
    messaging::Bus bus;
    // Using up a number first shows that delivery takes the next one from the bus and does not
    // count for itself.
    const std::int64_t before = bus.utterances.next();
    EXPECT_EQ(deliver(bus, "Hello \"you\""), "ok");
    auto info = bus.UiChannel.tryReceive();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->Type, messaging::UiRequestType_UtteranceInfo);
    // The quotes inside the phrase are escaped in the history text, while the interpreter below
    // gets the phrase unchanged. The text ends after the arrow, leaving the entry open for the
    // outcome.
    EXPECT_EQ(info->Text, fmt::format("\n{}. Mimic: \"Hello \\\"you\\\"\" -> ", before + 1));
    auto utterance = bus.InterpreterChannel.tryReceive();
    ASSERT_TRUE(utterance);
    EXPECT_EQ(utterance->Utterance, "Hello \"you\"");
    // The interpreter's completion finds the entry by its number.
    EXPECT_EQ(info->UtteranceNumber, before + 1);
    EXPECT_EQ(utterance->UtteranceNumber, before + 1);
    EXPECT_EQ(deliver(bus, "bad \xff"), "phrase refused: not valid UTF-8");
    // The first utterance was already taken out above, so anything found here would come from the
    // refused phrase.
    EXPECT_FALSE(bus.InterpreterChannel.tryReceive());
}

// The history numbers entries 1, 2, 3... whether the recognizer or mimic opened them.
TEST(Deliver, SharesTheNumberingWithTheRecognizer) {
    messaging::Bus bus;
    std::vector<recognizer::response> heard{{1.0, "scroll down"}};
    recognizer::Selection selection;
    selection.select(bus, heard, 0);
    EXPECT_EQ(deliver(bus, "go"), "ok");
    selection.select(bus, heard, 0);
    std::vector<std::string> numbers;
    while (auto request = bus.UiChannel.tryReceive()) {
        // Three characters hold the newline, one digit and the dot, which is enough for numbers
        // below ten.
        if (request->Type == messaging::UiRequestType_UtteranceInfo) numbers.push_back(request->Text.substr(0, 3));
    }
    EXPECT_EQ(numbers, (std::vector<std::string>{"\n1.", "\n2.", "\n3."}));
}

// "ok" means the interpreter has the phrase: when it cannot take one at once, the client hears so,
// and the phrase that did not run takes no number and opens no history entry.
TEST(Deliver, ABusyInterpreterIsNoOkAndTakesNoNumber) {
    messaging::Bus bus;
    // Fills the channel until it refuses another request, which is the state deliver has to cope
    // with.
    while (bus.InterpreterChannel.trySend(messaging::InterpreterRequest{})) {
    }
    const std::size_t waiting = bus.InterpreterChannel.size();
    const int before = bus.utterances.current();
    EXPECT_EQ(deliver(bus, "scroll down"), "not delivered: the program is busy");
    EXPECT_EQ(bus.InterpreterChannel.size(), waiting);
    // Had the history entry been opened before the interpreter took the phrase, it would be
    // waiting here.
    EXPECT_FALSE(bus.UiChannel.tryReceive());
    EXPECT_EQ(bus.utterances.current(), before);

    // Taking one request out frees one place, so the next phrase fits and gets the number the
    // refused one did not use.
    ASSERT_TRUE(bus.InterpreterChannel.tryReceive());
    EXPECT_EQ(deliver(bus, "scroll up"), "ok");
    auto opening = bus.UiChannel.tryReceive();
    ASSERT_TRUE(opening);
    EXPECT_EQ(opening->Text, fmt::format("\n{}. Mimic: \"scroll up\" -> ", before + 1));
    EXPECT_EQ(opening->UtteranceNumber, before + 1);
}

}  // namespace
}  // namespace voxmere::mimic
