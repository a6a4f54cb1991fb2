#include <gtest/gtest.h>

#include "messaging/channels.h"
#include "mimic/mimic.h"
#include "recognizer/utterance_count.h"

namespace voxmere::mimic {
namespace {

using namespace std::chrono_literals;

TEST(CheckPhrase, RefusesLongAndInvalidText) {
    struct Case {
        std::string phrase;
        std::string error;
    };
    const std::vector<Case> cases{
        {"scroll down", ""},
        {"naïve €", ""},
        {std::string(4096, 'a'), ""},
        {std::string(4097, 'a'), "phrase refused: longer than 4096 bytes"},
        {"bad \xff byte", "phrase refused: not valid UTF-8"},
        {"overlong \xc0\xaf", "phrase refused: not valid UTF-8"},
        {"surrogate \xed\xa0\x80", "phrase refused: not valid UTF-8"},
        {"cut \xe2\x82", "phrase refused: not valid UTF-8"},
    };
    for (const Case& c : cases) {
        MaybeError error = checkPhrase(c.phrase);
        EXPECT_EQ(error ? error->message() : "", c.error) << c.phrase.substr(0, 20);
    }
}

TEST(Deliver, NumbersAndForwards) {
    const std::int64_t before = recognizer::nextUtteranceNumber();
    EXPECT_EQ(deliver("Hello \"you\""), "ok");
    auto info = messaging::UiChannel.tryReceive();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->Type, messaging::UiRequestType_UtteranceInfo);
    EXPECT_EQ(info->Text, fmt::format("\n{}. Mimic: \"Hello \\\"you\\\"\" -> ", before + 1));
    auto utterance = messaging::InterpreterChannel.tryReceive();
    ASSERT_TRUE(utterance);
    EXPECT_EQ(utterance->Utterance, "Hello \"you\"");
    EXPECT_EQ(deliver("bad \xff"), "phrase refused: not valid UTF-8");
    EXPECT_FALSE(messaging::InterpreterChannel.tryReceive());
    messaging::UiChannel.reset();
    messaging::InterpreterChannel.reset();
}

}  // namespace
}  // namespace voxmere::mimic
