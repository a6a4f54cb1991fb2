// The mouse guide, interpreter side: open a guide of one kind, narrow the pointer with spoken
// numbers, close it and then act where the pointer ended up.

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include <fmt/format.h>

#include "interpreter/arguments.h"
#include "interpreter/function_map.h"
#include "log/log.h"
#include "messaging/bus.h"

namespace voxmere::interpreter {

using messaging::UiRequest;

namespace {

// The first argument names the guide, and the optional second names the action that
// fnCloseMouseGuide carries out later. The action is stored before the kind is checked, so an
// invalid kind still changes it.
MaybeError fnOpenMouseGuide(Context& context, const settings::Function& call) {
    const std::vector<std::string> arguments = getArguments(context, call);
    if (arguments.size() == 1) {
        // Drops an action left by an earlier guide, for example one whose close timed out, so that
        // it can't run when this one closes.
        context.guide.pMouseGuideCloseAction.clear();
    } else if (arguments.size() == 2) {
        // Checked only when the guide closes.
        context.guide.pMouseGuideCloseAction = arguments[1];
        log::Info("Interpreter: setting guide window close action: {}", context.guide.pMouseGuideCloseAction);
    } else {
        return Error("not provided 1 or 2 arguments");
    }
    const std::string& kind = arguments[0];
    if (kind == "grid") {
        context.guide.mouseGuideState = "grid";
        context.bus.UiChannel.send(UiRequest{.Type = messaging::UiRequestType_OpenGuideGrid});
    } else if (kind == "pixels") {
        context.guide.mouseGuideState = "pixels";
        context.bus.UiChannel.send(UiRequest{.Type = messaging::UiRequestType_OpenGuidePixels});
    } else if (kind == "screen") {
        context.guide.mouseGuideState = "screen";
        const auto labels = context.guide.pScreenshotAnalyzer.Analyze();
        // Replaced even when the analysis failed, so that a spoken number can't pick a label from
        // an earlier screen.
        context.guide.pScreenLabels = labels ? std::vector<messaging::UiScreenLabel>(labels->begin(), labels->end())
                               : std::vector<messaging::UiScreenLabel>{};
        if (!labels) return makeError("could not find screen labels: {}", labels.error());
        context.bus.UiChannel.send(
            UiRequest{.Type = messaging::UiRequestType_OpenGuideScreen, .ScreenLabels = context.guide.pScreenLabels});
    } else {
        return Error("provided invalid argument");
    }
    return std::nullopt;
}

MaybeError fnUpdateMouseGuide(Context& context, const settings::Function& call) {
    TypedArguments bound = getTypedArguments(context, call, {argumentType_RequiredNumber});
    if (bound.error) return bound.error;
    // Exists once there is no error, since the one expected type is required.
    const functionArgument& number = bound.arguments[0];
    if (context.guide.mouseGuideState == "grid") {
        // Each digit narrows the grid once, so "thirty seven" picks cell 3 and then cell 7.
        for (char c : number.Text) {
            // The digits before a bad character have already been sent: a text of "3.5" selects 3
            // and then fails at the point.
            if (c < '0' || c > '9') return makeError("could not convert {} to number", std::string(1, c));
            context.bus.UiChannel.send(UiRequest{.Type = messaging::UiRequestType_SelectGuide, .GuideSelection = c - '0'});
        }
    } else if (context.guide.mouseGuideState == "pixels") {
        context.bus.UiChannel.send(UiRequest{.Type = messaging::UiRequestType_SelectGuide, .GuideSelection = number.Integer});
    } else if (context.guide.mouseGuideState == "screen") {
        // Labels are spoken from 1 and stored from 0: with 4 labels, 4 gives index 3, while 0
        // gives -1 and 5 gives 4, both refused.
        const std::int64_t index = number.Integer - 1;
        if (index < 0 || index >= static_cast<std::int64_t>(context.guide.pScreenLabels.size())) {
            return makeError("provided a label that does not exist: {}", number.Text);
        }
        const messaging::UiScreenLabel& label = context.guide.pScreenLabels[static_cast<std::size_t>(index)];
        // Just inside the label's corner, on the feature it marks.
        context.device.moveTo({label.X + 3, label.Y + 3});
    } else {
        return Error("called, but mouse guide is not open");
    }
    return std::nullopt;
}

// Left button down, 50 ms, single-pixel steps along the longer axis with a random pause below
// 1.5 ms after each (applications that watch the pointer's path see a hand-made drag), 5 ms, left
// button up. The quit signal ends the steps, and the button still goes up.
void smoothDrag(Context& context, input::Point target) {
    using Milliseconds = std::chrono::duration<double, std::milli>;
    const input::Point start = context.device.pointerPosition();
    context.device.leftButton(true);
    bool going = pause(context, std::chrono::milliseconds(50));
    const std::int64_t dx = target.x - start.x;
    const std::int64_t dy = target.y - start.y;
    // The longer axis moves one pixel per step and the other in proportion: for dx 6 and dy -3
    // there are 6 steps, with y offsets 0, -1, -1, -2, -2, -3. Integer division rounds toward
    // zero, and the last step lands exactly on the target. With no distance the loop is skipped,
    // so steps is never a zero divisor.
    const std::int64_t steps = std::max(std::abs(dx), std::abs(dy));
    std::uniform_real_distribution<double> stepPause(0.0, 1.5);
    for (std::int64_t step = 1; going && step <= steps; ++step) {
        context.device.moveTo({start.x + dx * step / steps, start.y + dy * step / steps});
        const auto length = std::chrono::duration_cast<messaging::Clock::duration>(
            Milliseconds(stepPause(context.guide.dragRandom)));
        going = pause(context, length);
    }
    if (going) pause(context, std::chrono::milliseconds(5));
    context.device.leftButton(false);
}

MaybeError fnCloseMouseGuide(Context& context, const settings::Function& call) {
    const std::vector<std::string> arguments = getArguments(context, call);
    if (arguments.size() > 1) return Error("not provided 0 or 1 arguments");
    // An argument given here replaces the action chosen at opening; without one the earlier action
    // stands.
    if (arguments.size() == 1) context.guide.pMouseGuideCloseAction = arguments[0];
    // Cleared before the wait, so spoken numbers are refused from here on even if the overlay
    // never answers.
    context.guide.mouseGuideState.clear();

    auto reply = messaging::makeCloseGuideReply();
    context.bus.UiChannel.send(UiRequest{.Type = messaging::UiRequestType_CloseGuide, .CloseGuideChannel = reply});
    // The action must reach the window under the overlay, so wait until the overlay is gone,
    // unless the program is ending.
    bool closed = false;
    messaging::Select select;
    select.on(*reply, [&](bool) { closed = true; }).on(context.bus.InterpreterQuitChannel, [&](bool) { receiveQuit(context); });
    // A quit signal taken earlier is no longer on the channel and could not end this wait, so the
    // flag is checked first. If the time runs out, closed stays false.
    if (!context.quitReceived) select.waitFor(context.guide.guideCloseWait);
    if (context.quitReceived) return std::nullopt;
    if (!closed) return Error("Interpreter timeout while waiting for guide window to close");

    const std::string& action = context.guide.pMouseGuideCloseAction;
    if (action == "left") {
        context.device.click(input::Button::Left, false);
    } else if (action == "right") {
        context.device.click(input::Button::Right, false);
    } else if (action == "double") {
        context.device.click(input::Button::Left, true);
    } else if (action == "middle") {
        context.device.click(input::Button::Middle, false);
    } else if (action == "start") {
        // A drag takes two closes: the one with "start" only notes the pointer, and a later one
        // with "finish" drags from there to where the pointer then is.
        const input::Point position = context.device.pointerPosition();
        context.guide.pDragStartX = position.x;
        context.guide.pDragStartY = position.y;
    } else if (action == "finish") {
        // Read before the pointer goes back to the start, because smoothDrag takes its starting
        // point from the pointer's current position.
        const input::Point target = context.device.pointerPosition();
        context.device.moveTo({context.guide.pDragStartX, context.guide.pDragStartY});
        smoothDrag(context, target);
    } else if (!action.empty() && action != "cancel") {
        // An unknown action is found only now, with the guide already closed; an empty one and
        // "cancel" do nothing.
        return makeError("not provided a valid second argument: {}", action);
    }
    // The reference action names this same field, so it is cleared only after its last use.
    // Without the clearing, another close with no argument and no new opening would repeat the
    // action.
    context.guide.pMouseGuideCloseAction.clear();
    return std::nullopt;
}

}  // namespace

void addGuideFunctions(FunctionMap& table) {
    table.insert({
        {"openMouseGuide", fnOpenMouseGuide},
        {"updateMouseGuide", fnUpdateMouseGuide},
        {"closeMouseGuide", fnCloseMouseGuide},
    });
}

}  // namespace voxmere::interpreter
