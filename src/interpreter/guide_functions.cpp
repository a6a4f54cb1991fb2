// The mouse guide, interpreter side: open a guide of one kind, narrow the pointer with spoken
// numbers, close it and then act where the pointer ended up.

#include <fmt/format.h>

#include "interpreter/interpreter.h"
#include "log/log.h"
#include "messaging/channels.h"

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
        channels.ui->send(UiRequest{.Type = messaging::UiRequestType_OpenGuideGrid});
    } else if (kind == "pixels") {
        mouseGuideState = "pixels";
        channels.ui->send(UiRequest{.Type = messaging::UiRequestType_OpenGuidePixels});
    } else if (kind == "screen") {
        mouseGuideState = "screen";
        std::vector<messaging::UiScreenLabel> labels;
        MaybeError error = pScreenshotAnalyzer.Analyze(labels);
        pScreenLabels = error ? std::vector<messaging::UiScreenLabel>{} : std::move(labels);
        if (error) return makeError("could not find screen labels: {}", *error);
        channels.ui->send(UiRequest{.Type = messaging::UiRequestType_OpenGuideScreen, .ScreenLabels = pScreenLabels});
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
            channels.ui->send(UiRequest{.Type = messaging::UiRequestType_SelectGuide, .GuideSelection = c - '0'});
        }
    } else if (mouseGuideState == "pixels") {
        channels.ui->send(UiRequest{.Type = messaging::UiRequestType_SelectGuide, .GuideSelection = number.Integer});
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

MaybeError Interpreter::fnCloseMouseGuide(const settings::Function& call) {
    const std::vector<std::string> arguments = getArguments(call);
    if (arguments.size() > 1) return Error("not provided 0 or 1 arguments");
    if (arguments.size() == 1) pMouseGuideCloseAction = arguments[0];
    mouseGuideState.clear();

    auto reply = messaging::makeCloseGuideReply();
    channels.ui->send(UiRequest{.Type = messaging::UiRequestType_CloseGuide, .CloseGuideChannel = reply});
    // The action must reach the window under the overlay, so wait until the overlay is gone,
    // unless the program is ending.
    bool closed = false;
    messaging::Select select;
    select.on(*reply, [&](bool) { closed = true; }).on(*channels.quit, [&](bool) { receiveQuit(); });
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
        device.smoothDrag(target);
    } else if (!action.empty() && action != "cancel") {
        return makeError("not provided a valid second argument: {}", action);
    }
    pMouseGuideCloseAction.clear();
    return std::nullopt;
}

}  // namespace voxmere::interpreter
