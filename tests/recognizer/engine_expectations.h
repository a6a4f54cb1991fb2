#pragma once
// What a local engine's back end shows on the channels, the same for every engine: the loading
// text, then readiness, then one history entry and one utterance for the interpreter each time.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <fmt/format.h>

#include "messaging/bus.h"

namespace voxmere::recognizer::testing {

inline messaging::UiRequest nextUi(messaging::Bus& bus, std::chrono::seconds timeout) {
    auto request = bus.UiChannel.receiveFor(timeout);
    EXPECT_TRUE(request);
    return request.value_or(messaging::UiRequest{});
}

// The readiness sequence, in order: history text, microphone on, UI microphone on.
inline void expectLoadedAndReady(messaging::Bus& bus, const std::string& loading, std::chrono::seconds timeout) {
    EXPECT_EQ(nextUi(bus, timeout).Text, loading);
    const auto ready = nextUi(bus, timeout);
    EXPECT_EQ(ready.Type, messaging::UiRequestType_UtteranceComplete);
    EXPECT_EQ(ready.Text, " Ready.");
    auto microphoneOn = bus.MicrophoneChannel.receiveFor(std::chrono::seconds(5));
    ASSERT_TRUE(microphoneOn);
    EXPECT_EQ(microphoneOn->Type, messaging::MicrophoneRequestType_MicrophoneOn);
    EXPECT_EQ(nextUi(bus, timeout).Type, messaging::UiRequestType_MicrophoneOn);
}

// The history entry names the chosen text, and the interpreter receives it.
inline void expectHeard(messaging::Bus& bus, const std::string& text, std::chrono::seconds timeout) {
    const auto info = nextUi(bus, timeout);
    EXPECT_EQ(info.Type, messaging::UiRequestType_UtteranceInfo);
    EXPECT_TRUE(info.Text.ends_with(fmt::format("ms): \"{}\" -> ", text))) << info.Text;
    auto heard = bus.InterpreterChannel.receiveFor(std::chrono::seconds(5));
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->Type, messaging::InterpreterRequestType_Utterance);
    EXPECT_EQ(heard->Utterance, text);
}

}  // namespace voxmere::recognizer::testing
