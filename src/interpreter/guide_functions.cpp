// The mouse guide, interpreter side: open a guide of one kind, narrow the pointer with spoken
// numbers, close it and then act where the pointer ended up.

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include <fmt/format.h>

#include "interpreter/interpreter.h"
#include "log/log.h"
#include "messaging/bus.h"

namespace voxmere::interpreter {

using messaging::UiRequest;

MaybeError Interpreter::fnOpenMouseGuide(const settings::Function& call) {
    const std::vector<std::string> arguments = getArguments(call);
    if (arguments.size() == 1) {
        pMouseGuideCloseAction.clear();
    } else if (arguments.size() == 2) {
        // Checked only when the guide closes.
        pMouseGuideCloseAction = arguments[1];
        log::Info("Interpreter: setting guide window close action: {}", pMouseGuideCloseAction);
    } else {
        return Error("not provided 1 or 2 arguments");
    }
    const std::string& kind = arguments[0];
    if (kind == "grid") {
        mouseGuideState = "grid";
        bus.UiChannel.send(UiRequest{.Type = messaging::UiRequestType_OpenGuideGrid});
    } else if (kind == "pixels") {
        mouseGuideState = "pixels";
        bus.UiChannel.send(UiRequest{.Type = messaging::UiRequestType_OpenGuidePixels});
    } else if (kind == "screen") {
        mouseGuideState = "screen";
        const auto labels = pScreenshotAnalyzer.Analyze();
        pScreenLabels = labels ? std::vector<messaging::UiScreenLabel>(labels->begin(), labels->end())
                               : std::vector<messaging::UiScreenLabel>{};
        if (!labels) return makeError("could not find screen labels: {}", labels.error());
        bus.UiChannel.send(UiRequest{.Type = messaging::UiRequestType_OpenGuideScreen, .ScreenLabels = pScreenLabels});
    } else {
        return Error("provided invalid argument");
    }
    return std::nullopt;
}

MaybeError Interpreter::fnUpdateMouseGuide(const settings::Function& call) {
    TypedArguments bound = getTypedArguments(call, {argumentType_RequiredNumber});
    if (bound.error) return bound.error;
    const functionArgument& number = bound.arguments[0];
    if (mouseGuideState == "grid") {
        // Each digit narrows the grid once, so "thirty seven" picks cell 3 and then cell 7.
        for (char c : number.Text) {
            if (c < '0' || c > '9') return makeError("could not convert {} to number", std::string(1, c));
            bus.UiChannel.send(UiRequest{.Type = messaging::UiRequestType_SelectGuide, .GuideSelection = c - '0'});
        }
    } else if (mouseGuideState == "pixels") {
        bus.UiChannel.send(UiRequest{.Type = messaging::UiRequestType_SelectGuide, .GuideSelection = number.Integer});
    } else if (mouseGuideState == "screen") {
        const std::int64_t index = number.Integer - 1;
        if (index < 0 || index >= static_cast<std::int64_t>(pScreenLabels.size())) {
            return makeError("provided a label that does not exist: {}", number.Text);
        }
        const messaging::UiScreenLabel& label = pScreenLabels[static_cast<std::size_t>(index)];
        // Just inside the label's corner, on the feature it marks.
        device.moveTo({label.X + 3, label.Y + 3});
    } else {
        return Error("called, but mouse guide is not open");
    }
    return std::nullopt;
}

// Left button down, 50 ms, single-pixel steps along the longer axis with a random pause below
// 1.5 ms after each (applications that watch the pointer's path see a hand-made drag), 5 ms, left
// button up. The quit signal ends the steps, and the button still goes up.
void Interpreter::smoothDrag(input::Point target) {
    using Milliseconds = std::chrono::duration<double, std::milli>;
    const input::Point start = device.pointerPosition();
    device.leftButton(true);
    bool going = commandWait(std::chrono::milliseconds(50));
    const std::int64_t dx = target.x - start.x;
    const std::int64_t dy = target.y - start.y;
    const std::int64_t steps = std::max(std::abs(dx), std::abs(dy));
    std::uniform_real_distribution<double> pause(0.0, 1.5);
    for (std::int64_t step = 1; going && step <= steps; ++step) {
        device.moveTo({start.x + dx * step / steps, start.y + dy * step / steps});
        going = commandWait(std::chrono::duration_cast<messaging::Clock::duration>(Milliseconds(pause(dragRandom))));
    }
    if (going) commandWait(std::chrono::milliseconds(5));
    device.leftButton(false);
}

MaybeError Interpreter::fnCloseMouseGuide(const settings::Function& call) {
    const std::vector<std::string> arguments = getArguments(call);
    if (arguments.size() > 1) return Error("not provided 0 or 1 arguments");
    if (arguments.size() == 1) pMouseGuideCloseAction = arguments[0];
    mouseGuideState.clear();

    auto reply = messaging::makeCloseGuideReply();
    bus.UiChannel.send(UiRequest{.Type = messaging::UiRequestType_CloseGuide, .CloseGuideChannel = reply});
    // The action must reach the window under the overlay, so wait until the overlay is gone,
    // unless the program is ending.
    bool closed = false;
    messaging::Select select;
    select.on(*reply, [&](bool) { closed = true; }).on(bus.InterpreterQuitChannel, [&](bool) { receiveQuit(); });
    if (!quitReceived) select.waitFor(guideCloseWait);
    if (quitReceived) return std::nullopt;
    if (!closed) return Error("Interpreter timeout while waiting for guide window to close");

    const std::string& action = pMouseGuideCloseAction;
    if (action == "left") {
        device.click(input::Button::Left, false);
    } else if (action == "right") {
        device.click(input::Button::Right, false);
    } else if (action == "double") {
        device.click(input::Button::Left, true);
    } else if (action == "middle") {
        device.click(input::Button::Middle, false);
    } else if (action == "start") {
        const input::Point position = device.pointerPosition();
        pDragStartX = position.x;
        pDragStartY = position.y;
    } else if (action == "finish") {
        const input::Point target = device.pointerPosition();
        device.moveTo({pDragStartX, pDragStartY});
        smoothDrag(target);
    } else if (!action.empty() && action != "cancel") {
        return makeError("not provided a valid second argument: {}", action);
    }
    pMouseGuideCloseAction.clear();
    return std::nullopt;
}

}  // namespace voxmere::interpreter
