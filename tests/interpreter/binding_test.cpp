/*
 * Checks how a call's fixed arguments and the words still to be interpreted are bound into one
 * argument list, first as plain strings and then as typed values. The table tests put a case's
 * words into the shared context, empty the record of arguments, run the binder and compare its
 * result and the words it left. The remaining tests cover the parts of a bound number and the
 * table of functions.
 */
#include <gtest/gtest.h>

#include "fixture.h"
#include "interpreter/arguments.h"

namespace voxmere::testing {
namespace {

using interpreter::argumentType;
using namespace interpreter;

class Binding : public InterpreterFixture {
protected:
    // The helper below writes into the context, so it has to exist before a test body runs.
    void SetUp() override { startContext(); }
    void words(const std::string& text) { context->utterance.pWords = WordList(splitWords(text)); }
};

TEST_F(Binding, Plain) {
    struct Case {
        settings::Function call;
        std::string words;
        std::vector<std::string> arguments;
        std::vector<std::string> recorded;
        std::vector<std::string> left;
    };
    // With a limit of 100 the binder reads hello and world, stops at done, records that word but
    // keeps it out of the arguments, and leaves again. In first place, done is an ordinary
    // argument. Bound words are lower-cased while the rest keep their case: X Y Z with a limit of
    // 2 gives x and y and leaves Z.
    const std::vector<Case> cases{
        {call("f", {"a", "b"}, 2), "X Y Z", {"a", "b", "x", "y"}, {"x", "y"}, {"Z"}},
        {call("f", {}, 100), "hello world done again", {"hello", "world"}, {"hello", "world", "done"}, {"again"}},
        {call("f", {}, 3), "one", {"one"}, {"one"}, {}},
        {call("f", {}, 2), "done x y", {"done", "x"}, {"done", "x"}, {"y"}},
    };
    for (const Case& c : cases) {
        words(c.words);
        context->utterance.utteranceInfoArguments.clear();
        EXPECT_EQ(getArguments(*context, c.call), c.arguments) << c.words;
        EXPECT_EQ(context->utterance.utteranceInfoArguments, c.recorded) << c.words;
        EXPECT_EQ(context->utterance.pWords.remaining(), c.left) << c.words;
    }
}

TEST_F(Binding, Typed) {
    struct Case {
        std::string label;
        settings::Function call;
        std::vector<argumentType> types;
        std::string words;
        std::vector<std::string> texts;  // the Text of each argument
        std::string error;
        std::vector<std::string> left;
    };
    const std::vector<argumentType> mode{argumentType_RequiredText, argumentType_RequiredText,
                                         argumentType_OptionalTrailingText};
    const std::vector<argumentType> number{argumentType_RequiredNumber};
    // The fixed words are all taken as text before a number is looked for in the speech: ctrl and
    // down with "four x" give ctrl, down, 4 and leave x. With a count of 0 the spoken four stays
    // unread.
    const std::vector<argumentType> repeat{argumentType_AllFixedText, argumentType_OptionalNumber};
    // A spoken number counts as one argument even when it has several words, so five hundred with
    // a count of 1 becomes 500. A refused word such as Hello stays among the remaining words.
    const std::vector<Case> cases{
        // The completion word ends the trailing words and goes with them: it is never typed.
        {"mode open-ended", call("toggleMode", {"on"}, 100), mode, "hello world done again",
         {"on", "hello", "world"}, "", {"again"}},
        {"mode three words", call("toggleMode", {"on"}, 3), mode, "a b c d", {"on", "a", "b", "c"}, "", {"d"}},
        {"mode missing", call("toggleMode", {"on"}, 3), mode, "", {}, "not provided enough utterance arguments", {}},
        {"sleep fixed", call("sleep", {"five"}, 1), number, "five hundred", {"5"}, "", {"five", "hundred"}},
        {"sleep spoken", call("sleep", {}, 1), number, "five hundred x", {"500"}, "", {"x"}},
        {"number none allowed", call("number", {}, 0), number, "five", {}, "not provided enough arguments in settings file",
         {"five"}},
        {"number no words", call("number", {}, 1), number, "", {}, "not provided enough utterance arguments", {}},
        {"number not a number", call("number", {}, 1), number, "Hello there", {},
         "provided a non-number utterance argument: [Hello there]", {"Hello", "there"}},
        {"number bad fixed", call("number", {"Five"}, 0), number, "", {}, "provided a non-number fixed argument: Five", {}},
        {"repeat fixed only", call("keyRepeat", {"ctrl", "down"}, 0), repeat, "four", {"ctrl", "down"}, "", {"four"}},
        {"repeat spoken", call("keyRepeat", {"ctrl", "down"}, 1), repeat, "four x", {"ctrl", "down", "4"}, "", {"x"}},
        {"repeat no number", call("keyRepeat", {"down"}, 1), repeat, "shift", {},
         "provided a non-number utterance argument: [shift]", {"shift"}},
        {"too many fixed", call("number", {"one", "two"}, 0), number, "", {},
         "received inconsistent number of fixed arguments", {}},
        {"trailing takes fixed", call("openHelp", {"a", "b", "c"}, 0), {argumentType_OptionalTrailingText}, "x",
         {"a", "b", "c"}, "", {"x"}},
        {"none quit", call("quit", {}, 2), {}, "x y", {}, "", {"x", "y"}},
    };
    for (const Case& c : cases) {
        words(c.words);
        context->utterance.utteranceInfoArguments.clear();
        const TypedArguments bound = getTypedArguments(*context, c.call, c.types);
        if (c.error.empty()) {
            // The streamed message is evaluated only when the assertion fails, which is when the
            // error has a value to dereference.
            ASSERT_FALSE(bound.error) << c.label << ": " << bound.error->message();
            std::vector<std::string> texts;
            for (const auto& argument : bound.arguments) texts.push_back(argument.Text);
            EXPECT_EQ(texts, c.texts) << c.label;
        } else {
            ASSERT_TRUE(bound.error) << c.label;
            EXPECT_EQ(bound.error->message(), c.error) << c.label;
        }
        EXPECT_EQ(context->utterance.pWords.remaining(), c.left) << c.label;
    }
}

TEST_F(Binding, NumberArgumentsCarryValueAndRecordTheirText) {
    words("three point five");
    const TypedArguments bound = getTypedArguments(*context, call("sleep", {}, 1), {argumentType_RequiredNumber});
    ASSERT_FALSE(bound.error);
    // The integer part is cut off, not rounded, so 3.5 gives 3; the record keeps the digits
    // instead of the three spoken words.
    EXPECT_EQ(bound.arguments[0].Integer, 3);
    EXPECT_DOUBLE_EQ(bound.arguments[0].Float, 3.5);
    EXPECT_EQ(context->utterance.utteranceInfoArguments, (std::vector<std::string>{"3.5"}));
}

TEST_F(Binding, TableHoldsExactlyTheFunctionNames) {
    // Adding or removing a table entry means changing this count.
    EXPECT_EQ(functionMap().size(), 41u);
    EXPECT_TRUE(functionMap().contains("keyPress"));
    EXPECT_FALSE(functionMap().contains("KeyPress"));
}

}  // namespace
}  // namespace voxmere::testing
