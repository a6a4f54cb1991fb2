/*
 * Checks the three mouse guide functions, open, update and close, against a recording device and a
 * queue that stands in for the overlay. Opening stores a kind and a close action and sends a
 * request; updating turns a spoken number into selections or, for the screen kind, into a pointer
 * move; closing waits for the overlay's reply before it performs the stored action. Kind, action,
 * labels and drag start live in context->guide and carry over between calls, so the order of calls
 * matters. Requests and events pile up until taken, so tests empty them between steps.
 */
#include <algorithm>
#include <chrono>
#include <future>

#include <gtest/gtest.h>

#include "fixture.h"

namespace voxmere::testing {
namespace {

using Events = std::vector<std::string>;
using messaging::UiRequest;

// Calls the functions directly through the context, with one empty mode, as no spoken command has
// to be matched. Only ScalingUpdateReachesTheAnalyser starts a whole interpreter.
class Guide : public InterpreterFixture {
protected:
    void SetUp() override {
        data.Modes = {mode("global", {})};
        startContext();
        // A missing reply must not hold a test up for seconds.
        context->guide.guideCloseWait = std::chrono::milliseconds(20);
    }

    // Runs closeMouseGuide while a stand-in UI answers the close; returns its error text and
    // the requests the UI saw up to the close. The device is only read after the call ended.
    std::string closeAnswered(const settings::Function& f, std::vector<UiRequest>* seen = nullptr) {
        // run blocks until the reply comes, so it goes to a second thread while this one plays the
        // overlay. The long wait keeps a slow machine from turning an answered close into a
        // timeout. The loop ends only at a CloseGuide request, so pass only calls that get as far
        // as sending one; a rejected argument count would leave it waiting in receive.
        context->guide.guideCloseWait = std::chrono::seconds(30);
        auto result = std::async(std::launch::async, [&] { return run(f); });
        for (;;) {
            UiRequest request = ui.receive();
            if (seen) seen->push_back(request);
            if (request.Type == messaging::UiRequestType_CloseGuide) {
                // The close action must not happen before the overlay has gone.
                EXPECT_TRUE(device.events.empty());
                EXPECT_TRUE(request.CloseGuideChannel);
                EXPECT_TRUE(request.CloseGuideChannel->trySend(true));
                break;
            }
        }
        // Waits for the call to finish, so the device can be read afterwards and the short wait
        // can be put back for tests that leave a close unanswered.
        std::string error = result.get();
        context->guide.guideCloseWait = std::chrono::milliseconds(20);
        return error;
    }

    // Empties the UI queue, so the result holds just the selections sent since the last drain. A
    // request of another type fails the test, which is why callers drain the open request first.
    std::vector<std::int64_t> selections() {
        std::vector<std::int64_t> out;
        for (const auto& request : drainUi()) {
            EXPECT_EQ(request.Type, messaging::UiRequestType_SelectGuide);
            out.push_back(request.GuideSelection);
        }
        return out;
    }
};

TEST_F(Guide, OpenSendsTheKindAndCountsArguments) {
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
        std::string state;
        std::vector<messaging::UiRequestType> requests;
        std::string action;
    };
    // Every case starts with the action "left", so the last column shows how far the call got. A
    // wrong argument count leaves "left" alone, while {"Grid"} ends with "" and {"circle",
    // "double"} with "double": the action is stored before the kind is checked. The action itself
    // is not judged at opening, so "banana" is accepted.
    const std::vector<Case> cases{
        {{"grid"}, "", "grid", {messaging::UiRequestType_OpenGuideGrid}, ""},
        {{"pixels", "right"}, "", "pixels", {messaging::UiRequestType_OpenGuidePixels}, "right"},
        {{"grid", "banana"}, "", "grid", {messaging::UiRequestType_OpenGuideGrid}, "banana"},
        {{}, "not provided 1 or 2 arguments", "", {}, "left"},
        {{"grid", "left", "x"}, "not provided 1 or 2 arguments", "", {}, "left"},
        {{"Grid"}, "provided invalid argument", "", {}, ""},
        {{"circle", "double"}, "provided invalid argument", "", {}, "double"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "none" : c.arguments[0]);
        // The guide's fields outlive a call; without this reset a rejected case would show the
        // kind or action of the case before it.
        context->guide.mouseGuideState.clear();
        context->guide.pMouseGuideCloseAction = "left";
        EXPECT_EQ(run(call("openMouseGuide", c.arguments)), c.error);
        EXPECT_EQ(context->guide.mouseGuideState, c.state);
        EXPECT_EQ(context->guide.pMouseGuideCloseAction, c.action);
        std::vector<messaging::UiRequestType> types;
        for (const auto& request : drainUi()) types.push_back(request.Type);
        EXPECT_EQ(types, c.requests);
    }
    // An invalid kind leaves an open guide as it was.
    ASSERT_EQ(run(call("openMouseGuide", {"pixels"})), "");
    EXPECT_EQ(run(call("openMouseGuide", {"lines"})), "provided invalid argument");
    EXPECT_EQ(context->guide.mouseGuideState, "pixels");
    drainUi();
}

TEST_F(Guide, GridSendsEachDigit) {
    ASSERT_EQ(run(call("openMouseGuide", {"grid"})), "");
    drainUi();
    const settings::Function update = call("updateMouseGuide", {}, 1);
    // The number is sent digit by digit as written, so 37 gives 3 and 7, and the leading zero of
    // "zero seven" survives as a selection of its own.
    EXPECT_EQ(run(update, "thirty seven"), "");
    EXPECT_EQ(selections(), (std::vector<std::int64_t>{3, 7}));
    EXPECT_EQ(run(update, "zero seven"), "");
    EXPECT_EQ(selections(), (std::vector<std::int64_t>{0, 7}));
    // The sign comes first in "-5", so the call stops before a digit is sent.
    EXPECT_EQ(run(update, "minus five"), "could not convert - to number");
    EXPECT_EQ(selections(), (std::vector<std::int64_t>{}));
    // Digits before the bad character are already sent.
    EXPECT_EQ(run(update, "one point five"), "could not convert . to number");
    EXPECT_EQ(selections(), (std::vector<std::int64_t>{1}));
    EXPECT_TRUE(device.take().empty());
}

TEST_F(Guide, PixelsSendsTheWholeNumber) {
    ASSERT_EQ(run(call("openMouseGuide", {"pixels"})), "");
    drainUi();
    // Unlike the grid, this kind sends one selection for each call: 350, not 3, 5 and 0.
    EXPECT_EQ(run(call("updateMouseGuide", {}, 1), "three hundred fifty"), "");
    EXPECT_EQ(run(call("updateMouseGuide", {}, 1), "five thousand"), "");
    EXPECT_EQ(selections(), (std::vector<std::int64_t>{350, 5000}));
}

TEST_F(Guide, ScreenMovesToTheLabel) {
    context->guide.mouseGuideState = "screen";
    // Labels are spoken from 1 but stored from 0. Entry i holds (10 * i, 1000 - i), so "seven"
    // reads entry 6, (60, 994), and the pointer lands 3 further on both axes, at 63,997. Filling
    // the state and the labels by hand spares the test a screen analysis.
    for (std::int64_t i = 0; i < 42; ++i) context->guide.pScreenLabels.push_back({.X = 10 * i, .Y = 1000 - i});
    const settings::Function update = call("updateMouseGuide", {}, 1);
    EXPECT_EQ(run(update, "seven"), "");
    EXPECT_EQ(device.take(), (Events{"move 63,997"}));
    EXPECT_EQ(run(update, "one"), "");
    EXPECT_EQ(run(update, "forty two"), "");
    EXPECT_EQ(device.take(), (Events{"move 3,1003", "move 413,962"}));
    // With 42 entries the valid labels are 1 to 42. Values just outside either end must neither
    // move the pointer nor send a request.
    EXPECT_EQ(run(update, "forty three"), "provided a label that does not exist: 43");
    EXPECT_EQ(run(update, "zero"), "provided a label that does not exist: 0");
    EXPECT_EQ(run(update, "minus one"), "provided a label that does not exist: -1");
    EXPECT_TRUE(device.take().empty());
    EXPECT_TRUE(drainUi().empty());
}

TEST_F(Guide, UpdateNeedsAnOpenGuideAndANumber) {
    EXPECT_EQ(run(call("updateMouseGuide", {}, 1), "five"), "called, but mouse guide is not open");
    // The guide is still closed here, yet the error is about the missing number: the arguments are
    // checked before the state.
    EXPECT_EQ(run(call("updateMouseGuide", {}, 1), ""), "not provided enough utterance arguments");
    ASSERT_EQ(run(call("openMouseGuide", {"grid"})), "");
    // The state is cleared before the close is sent, so a timed-out close also closes.
    EXPECT_EQ(run(call("closeMouseGuide")), "Interpreter timeout while waiting for guide window to close");
    EXPECT_EQ(run(call("updateMouseGuide", {}, 1), "five"), "called, but mouse guide is not open");
    drainUi();
}

TEST_F(Guide, ScreenOpensWithTheAnalysisLabels) {
    screenshot::Image picture;
    bool fail = true;
    // The callback refers to fail and picture, so changing them further down changes what the next
    // capture returns without setting a new analyser.
    context->guide.pScreenshotAnalyzer = screenshot::Screenshot([&](screenshot::Image image) -> Result<screenshot::Image> {
        if (fail) return Error("no display");
        image = picture;
        return image;
    });
    // Stands for a label left from an earlier screen. The failed capture has to drop it, or the
    // next spoken number would move the pointer to a place from an old picture. The state still
    // becomes "screen", although no request goes out.
    context->guide.pScreenLabels = {{.X = 1, .Y = 1}};
    EXPECT_EQ(run(call("openMouseGuide", {"screen"})), "could not find screen labels: failed to capture screenshot: could not get screenshot: no display");
    EXPECT_EQ(context->guide.mouseGuideState, "screen");
    EXPECT_TRUE(context->guide.pScreenLabels.empty());
    EXPECT_TRUE(drainUi().empty());

    // A blank screen: the guide opens with no labels and every number misses.
    fail = false;
    picture.resize(60, 40);
    std::fill(picture.pixels.begin(), picture.pixels.end(), std::uint8_t{255});
    EXPECT_EQ(run(call("openMouseGuide", {"screen"})), "");
    std::vector<UiRequest> sent = drainUi();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Type, messaging::UiRequestType_OpenGuideScreen);
    EXPECT_TRUE(sent[0].ScreenLabels.empty());
    EXPECT_EQ(run(call("updateMouseGuide", {}, 1), "one"), "provided a label that does not exist: 1");

    // A dark square on the blank screen gives labels, sent as they are kept.
    for (int y = 10; y < 20; ++y) {
        for (int x = 20; x < 30; ++x) {
            std::uint8_t* p = picture.at(x, y);
            p[0] = p[1] = p[2] = 0;
        }
    }
    EXPECT_EQ(run(call("openMouseGuide", {"screen"})), "");
    sent = drainUi();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_FALSE(context->guide.pScreenLabels.empty());
    // Asserted before the loop because one index runs over both lists.
    ASSERT_EQ(sent[0].ScreenLabels.size(), context->guide.pScreenLabels.size());
    for (std::size_t i = 0; i < sent[0].ScreenLabels.size(); ++i) {
        EXPECT_EQ(sent[0].ScreenLabels[i].X, context->guide.pScreenLabels[i].X);
        EXPECT_EQ(sent[0].ScreenLabels[i].Y, context->guide.pScreenLabels[i].Y);
    }
}

TEST_F(Guide, ScalingUpdateReachesTheAnalyser) {
    data.Modes = {mode("global", {command("screen", {call("openMouseGuide", {"screen"})})})};
    start();
    const screenshot::Image picture = twoSquares();
    // The same picture serves both counts, so only the scaling can make them differ. The callback
    // refers to picture, which must therefore outlive the captures.
    interpreter->setScreenshotAnalyzer(
        screenshot::Screenshot([&](screenshot::Image) -> Result<screenshot::Image> { return picture; }));
    const std::size_t normal = screenLabelsShown("screen");
    interpreter->handleRequest(messaging::InterpreterRequest{.Type = messaging::InterpreterRequestType_ScalingUpdate,
                                                             .Scaling = 2.0});
    const std::size_t doubled = screenLabelsShown("screen");
    EXPECT_GT(normal, 0u);
    EXPECT_LT(doubled, normal);
}

TEST_F(Guide, CloseActions) {
    struct Case {
        std::string action;
        Events events;
        std::string error;
    };
    // An empty action and "cancel" both close without touching the mouse. Matching is
    // case-sensitive: "Left" is stored at opening without complaint and refused only after the
    // overlay has answered the close.
    const std::vector<Case> cases{
        {"left", {"click left"}, ""},
        {"right", {"click right"}, ""},
        {"double", {"double left"}, ""},
        {"middle", {"click middle"}, ""},
        {"", {}, ""},
        {"cancel", {}, ""},
        {"Left", {}, "not provided a valid second argument: Left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // The action given at opening is performed by a close without argument.
        ASSERT_EQ(run(call("openMouseGuide", {"grid", c.action})), "");
        drainUi();
        // closeAnswered expects no device events when it sees the close, and seen must hold that
        // one request only, so both the queue and the event list are emptied first.
        device.take();
        std::vector<UiRequest> seen;
        EXPECT_EQ(closeAnswered(call("closeMouseGuide"), &seen), c.error);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(device.take(), c.events);
        EXPECT_EQ(context->guide.mouseGuideState, "");
        // An accepted action is used up, while a refused one stays stored. The state is cleared in
        // both cases.
        EXPECT_EQ(context->guide.pMouseGuideCloseAction, c.error.empty() ? "" : c.action);
    }
}

TEST_F(Guide, CloseArgumentReplacesTheAction) {
    ASSERT_EQ(run(call("openMouseGuide", {"grid", "right"})), "");
    drainUi();
    // Uses run directly, since no close request will come: the argument count is checked before
    // anything changes, and the guide stays open.
    EXPECT_EQ(run(call("closeMouseGuide", {"a", "b"})), "not provided 0 or 1 arguments");
    EXPECT_EQ(context->guide.mouseGuideState, "grid");
    EXPECT_TRUE(drainUi().empty());
    EXPECT_EQ(closeAnswered(call("closeMouseGuide", {"middle"})), "");
    EXPECT_EQ(device.take(), (Events{"click middle"}));
}

TEST_F(Guide, BadActionStaysUntilTheNextOpen) {
    ASSERT_EQ(run(call("openMouseGuide", {"grid"})), "");
    drainUi();
    // The argument overwrites the stored action before it is judged. The second close finds no
    // open guide but still asks the overlay, then fails on the same stored word.
    EXPECT_EQ(closeAnswered(call("closeMouseGuide", {"banana"})), "not provided a valid second argument: banana");
    EXPECT_EQ(closeAnswered(call("closeMouseGuide")), "not provided a valid second argument: banana");
    ASSERT_EQ(run(call("openMouseGuide", {"grid"})), "");
    EXPECT_EQ(context->guide.pMouseGuideCloseAction, "");
    drainUi();
    EXPECT_TRUE(device.take().empty());
}

TEST_F(Guide, DragFromStartToFinish) {
    ASSERT_EQ(run(call("openMouseGuide", {"grid", "start"})), "");
    // Set after the guide was opened, because the pointer position is read at the close. "start"
    // only remembers it and presses nothing.
    device.pointer = {300, 200};
    EXPECT_EQ(closeAnswered(call("closeMouseGuide")), "");
    EXPECT_TRUE(device.take().empty());
    EXPECT_EQ(context->guide.pDragStartX, 300);
    EXPECT_EQ(context->guide.pDragStartY, 200);
    ASSERT_EQ(run(call("openMouseGuide", {"grid", "finish"})), "");
    device.pointer = {900, 700};
    EXPECT_EQ(closeAnswered(call("closeMouseGuide")), "");
    const Events events = device.take();
    // From the start, button down, 50 ms, single-pixel steps along the longer axis, each followed
    // by a pause below 1.5 ms, 5 ms, button up.
    ASSERT_EQ(events.size(), 3u + 2 * 600 + 2);
    EXPECT_EQ((Events{events.begin(), events.begin() + 3}), (Events{"move 300,200", "button down", "pause 50"}));
    for (std::size_t step = 1; step <= 600; ++step) {
        // The first three events take indices 0 to 2, so step 1 has its move at 3 and its pause at
        // 4, and step 600 at 1201 and 1202. The distances are 600 and 500, so x grows by one each
        // step and y by the whole part of 500 * step / 600: step 2 gives 302,201.
        const std::size_t at = 1 + 2 * step;
        EXPECT_EQ(events[at], fmt::format("move {},{}", 300 + step, 200 + 500 * step / 600)) << step;
        EXPECT_TRUE(events[at + 1] == "pause 0" || events[at + 1] == "pause 1") << events[at + 1];
    }
    EXPECT_EQ((Events{events.end() - 2, events.end()}), (Events{"pause 5", "button up"}));
}

// The quit signal ends a drag between two steps, and the button still goes up.
TEST_F(Guide, QuitEndsADrag) {
    ASSERT_EQ(run(call("openMouseGuide", {"grid", "start"})), "");
    device.pointer = {300, 200};
    EXPECT_EQ(closeAnswered(call("closeMouseGuide")), "");
    ASSERT_EQ(run(call("openMouseGuide", {"grid", "finish"})), "");
    device.pointer = {900, 700};
    // The wait after the button went down and nine step pauses, the last cut short by quit.
    quitAtPause = 10;
    EXPECT_EQ(closeAnswered(call("closeMouseGuide")), "");
    const Events events = device.take();
    EXPECT_TRUE(context->quitReceived);
    // One move to the start and nine steps; a whole drag has 601 moves.
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const std::string& e) { return e.starts_with("move "); }),
              1 + 9);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "button up");
    // The ninth step: 300 + 9, and 200 + 500 * 9 / 600, where 7.5 is cut to 7. Only one event lies
    // between this move and the button going up.
    EXPECT_EQ(events[events.size() - 3], "move 309,207");
}

TEST_F(Guide, ReplyAfterTheWaitRanOut) {
    ASSERT_EQ(run(call("openMouseGuide", {"grid", "left"})), "");
    drainUi();
    // Nobody answers here, so the 20 ms from SetUp run out. The request taken afterwards plays the
    // part of an overlay that replies too late.
    EXPECT_EQ(run(call("closeMouseGuide")), "Interpreter timeout while waiting for guide window to close");
    std::vector<UiRequest> sent = drainUi();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].Type, messaging::UiRequestType_CloseGuide);
    // The late reply lands in the one slot without blocking and changes nothing.
    EXPECT_TRUE(sent[0].CloseGuideChannel->trySend(true));
    EXPECT_TRUE(device.take().empty());
    EXPECT_EQ(context->guide.pMouseGuideCloseAction, "left");
    // The next close has a fresh channel: the stale reply does not answer it.
    EXPECT_EQ(run(call("closeMouseGuide")), "Interpreter timeout while waiting for guide window to close");
    sent = drainUi();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].CloseGuideChannel->trySend(true));
    EXPECT_TRUE(device.take().empty());
    // The action stayed stored and is performed by a close that is answered.
    EXPECT_EQ(closeAnswered(call("closeMouseGuide")), "");
    EXPECT_EQ(device.take(), (Events{"click left"}));
}

// The quit signal ends the wait for the overlay, and the close action is not performed.
TEST_F(Guide, QuitEndsTheCloseWait) {
    ASSERT_EQ(run(call("openMouseGuide", {"grid", "left"})), "");
    drainUi();
    // Far longer than the test's time limit: only the quit signal can end this wait.
    context->guide.guideCloseWait = std::chrono::hours(1);
    auto result = std::async(std::launch::async, [&] { return run(call("closeMouseGuide")); });
    // Taking the close request first makes sure that the call has got as far as the overlay before
    // quit is offered.
    EXPECT_EQ(ui.receive().Type, messaging::UiRequestType_CloseGuide);
    quit.send(true);
    // Being stopped by quit is not an error. What tells it from an answered close is quitReceived
    // and the missing click.
    EXPECT_EQ(result.get(), "");
    EXPECT_TRUE(context->quitReceived);
    EXPECT_TRUE(device.take().empty());
}

}  // namespace
}  // namespace voxmere::testing
