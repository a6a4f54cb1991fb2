/*
 * Sits between the program's message bus and the window layer. runWindowThread starts the window
 * layer and stays in its message loop, while runListener waits on the channels and turns what
 * arrives into calls on the window, the pointer and the settings, or into further bus messages.
 * The go methods are the window layer's way back: clicks, monitor sizes and setup values go
 * through channels, so the microphone, monitor and guide state changes in the listener's handlers.
 * The channel that reports a closed guide is reached from both sides and has its own mutex. A
 * guide must be open before a selection can move it.
 */
#include "ui/service.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "log/log.h"
#include "messaging/bus.h"

namespace voxmere::ui {

using namespace messaging;

namespace {

std::string trimSpace(const std::string& text) {
    // Takes an unsigned char because std::isspace is undefined for negative values, which a plain
    // char can hold.
    const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    auto begin = std::find_if_not(text.begin(), text.end(), isSpace);
    // The backward search ends at begin, so a text of nothing but spaces gives an empty string
    // instead of a range that runs backwards.
    auto end = std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(begin), isSpace).base();
    return std::string(begin, end);
}

std::string join(const std::vector<std::string>& items, const char* separator) {
    return fmt::format("{}", fmt::join(items, separator));
}

}  // namespace

// Cells are numbered 1 to 9, left to right and then down; other numbers give no rectangle. The
// size is divided first because the offsets count in cells: for 1920x1080 at 0, 0, selection 6
// gives a 640x360 cell at x = 2 * 640 = 1280 and y = 1 * 360 = 360. Integer division can leave up
// to two pixels at the right and bottom outside the cells.
std::optional<rectangle> narrowGrid(const rectangle& current, std::int64_t s) {
    if (s < 1 || s > 9) return std::nullopt;
    rectangle r = current;
    r.width /= 3;
    r.height /= 3;
    r.x += ((s - 1) % 3) * r.width;
    r.y += ((s - 1) / 3) * r.height;
    return r;
}

// Takes the lists by value because it sorts them; the same states and modes then give the same
// text in whatever order they arrive.
std::string activeModesText(std::vector<std::string> states, std::vector<std::string> modes) {
    std::sort(states.begin(), states.end());
    std::sort(modes.begin(), modes.end());
    return "States: " + join(states, ", ") + "\nModes: " + join(modes, ", ");
}

// When either fails, only the errors are shown and the other's success text is left out. A failed
// threshold alone leaves a space at the end, which withStartAtLoginAnswer allows for.
std::string setupResponse(const Result<std::string>& threshold, const Result<std::string>& gap) {
    if (threshold && gap) return *threshold + " " + *gap;
    std::string response = "ERROR: ";
    if (!threshold) response += threshold.error().message() + " ";
    if (!gap) response += gap.error().message();
    return response;
}

// Adds the answer with one space between: "A" and "B" give "A B", and so do "A " and "B". An empty
// answer leaves the response as it was.
std::string withStartAtLoginAnswer(std::string response, const Result<std::string>& startAtLogin) {
    const std::string answer = startAtLogin ? *startAtLogin : startAtLogin.error().message();
    if (answer.empty()) return response;
    if (!response.empty() && !response.ends_with(' ')) response += ' ';
    return response + answer;
}

Service::Service(Bus& bus, PointerControl& pointer, SettingsAccess settings, std::filesystem::path imageDirectory)
    : bus_(bus),
      pointer_(pointer), settings_(std::move(settings)), images_(std::move(imageDirectory)) {}

// The delegated constructor binds the reference to the object first; moving the unique_ptr
// afterwards changes its owner but not its address, so the reference stays good.
Service::Service(Bus& bus, std::unique_ptr<PointerControl> pointer, SettingsAccess settings)
    : Service(bus, *pointer, std::move(settings)) {
    ownedPointer_ = std::move(pointer);
}

std::string Service::layerName() const { return window_ ? window_->name() : std::string("window"); }

// Reports the outcome of the start through the callback exactly once, before the message loop is
// entered. On failure it also asks the master to quit, since there is no window to work with.
void Service::runWindowThread(const std::function<void(bool)>& initialized) {
    log::Info("UI: initializing {} UI", layerName());
    if (window_->initialize(static_cast<int>(settings_.userInterfaceHeight),
                            static_cast<int>(settings_.labelFontHeight)) != 0) {
        log::Info("UI: user interface failed to initialize");
        initialized(false);
        bus_.MasterChannel.send(MasterRequest{MasterRequestType_Quit});
        return;
    }
    log::Info("UI: user interface successfully initialized");
    initialized(true);
    // The window layer is not given the threshold by initialize, so it is passed on before the
    // loop starts.
    window_->updateMicrophoneThreshold(static_cast<int>(settings_.microphoneThreshold));
    if (settings_.errorMessages) {
        std::string warnings = settings_.errorMessages();
        if (!warnings.empty()) window_->openMessageBox("Voxmere Voice Error", std::move(warnings));
    }
    // Blocks here until the window layer's loop ends, normally after the listener has passed on a
    // quit.
    const int code = window_->runMessageLoop();
    fmt::print("UI: {} UI finished with code: {}\n", layerName(), code);
    std::fflush(stdout);
}

// Without a ready window layer just the quit signal is served. The handlers below rely on that and
// use window_ unchecked, while the quit handler has to test it. The flag is looked at between
// waits, so a handler that has begun is finished first.
void Service::runListener(bool windowLayerReady) {
    bool quit = false;
    Select select;
    select.on(bus_.UiQuitChannel, [&](bool) {
        log::Info("UI: received quit signal");
        if (window_) window_->quit();
        log::Info("UI: quitting");
        quit = true;
    });
    if (windowLayerReady) {
        select.on(bus_.UiChannel, [&](UiRequest request) { dispatch(std::move(request)); })
            .on(setupSaveChannel_,
                [&](setupValues values) {
                    setupSave(values);
                    // The reply, with its response filled in, goes back on the channel the values
                    // came by, where goSetupSave receives it.
                    setupSaveChannel_.send(std::move(values));
                })
            .on(monitorSizeChannel_, [&](rectangle size) { monitorSizeUpdated(size); })
            .on(microphoneButtonChannel_, [&](bool) { userClickMicrophoneButton(); })
            .on(bus_.MicrophoneLevelChannel, [&](MicrophoneLevel level) {
                window_->updateMicrophoneLevel(static_cast<int>(level.amplitude), level.isUtterance);
            });
    }
    while (!quit) select.wait();
}

void Service::setMicrophone(MicrophoneState state) {
    microphoneState_ = state;
    // Nothing is shown for the starting state: the toolbar starts there by itself.
    if (state != MicrophoneState::Unspecified) window_->updateMicrophone(state);
}

void Service::dispatch(UiRequest request) {
    switch (request.Type) {
        case UiRequestType_OpenGuideGrid:
        case UiRequestType_OpenGuidePixels:
        case UiRequestType_OpenGuideScreen: {
            {
                // A newly opened guide has no close request yet; forgetting the old channel keeps
                // its closing from being reported to an earlier requester.
                std::lock_guard lock(closeGuideMutex_);
                closeGuideChannel_.reset();
            }
            const GuideType type = request.Type == UiRequestType_OpenGuideGrid     ? GuideType::Grid
                                   : request.Type == UiRequestType_OpenGuidePixels ? GuideType::Vertical
                                                                                   : GuideType::Screen;
            openGuideWindow(type, request.ScreenLabels);
            break;
        }
        case UiRequestType_SelectGuide: updateGuideWindow(request.GuideSelection); break;
        case UiRequestType_CloseGuide:
            {
                // Stored before the window is told to close, because goGuideWindowClosed may be
                // called as soon as that happens and must find the channel.
                std::lock_guard lock(closeGuideMutex_);
                closeGuideChannel_ = request.CloseGuideChannel;
            }
            // A selection that arrives after this meets the default case of updateGuideWindow and
            // is logged without moving anything.
            guideType_ = GuideType::Unspecified;
            window_->closeGuideWindow();
            break;
        case UiRequestType_MicrophoneDisable:
            log::Info("UI: request message for microphone status disable");
            setMicrophone(MicrophoneState::Disable);
            break;
        case UiRequestType_MicrophoneOff:
            log::Info("UI: request message for microphone status off");
            setMicrophone(MicrophoneState::Off);
            break;
        case UiRequestType_MicrophoneOn:
            log::Info("UI: request message for microphone status on");
            setMicrophone(MicrophoneState::On);
            break;
        case UiRequestType_MicrophonePause:
            log::Info("UI: request message for microphone status pause");
            setMicrophone(MicrophoneState::Pause);
            break;
        case UiRequestType_ActiveModeUpdate:
            updateActiveModes(std::move(request.ActiveStates), std::move(request.ActiveModes));
            break;
        case UiRequestType_UtteranceInfo:
            // The history may return no entry for a given utterance, and then nothing is appended;
            // the same holds on completion.
            if (auto entry = history_.open(request.UtteranceNumber, std::move(request.Text))) {
                window_->appendHistory(std::move(*entry));
            }
            break;
        case UiRequestType_UtteranceComplete:
            if (auto entry = history_.complete(request.UtteranceNumber, std::move(request.Text))) {
                window_->appendHistory(std::move(*entry));
            }
            break;
        case UiRequestType_ErrorMessageBox:
            window_->openMessageBox("Voxmere Voice Error", std::move(request.Text));
            break;
        case UiRequestType_OpenSetup:
            // Each getter is optional here: one that is not set shows as 0, or as start at login
            // switched off.
            window_->openSetup(static_cast<int>(settings_.getThreshold ? settings_.getThreshold() : 0),
                               static_cast<int>(settings_.getGap ? settings_.getGap() : 0),
                               settings_.getStartAtLogin && settings_.getStartAtLogin(), "");
            break;
        default: break;
    }
}

// Runs in the listener, like setMicrophone, so clicks and bus requests change the state one after
// the other. A click turns a paused microphone off, not on.
void Service::userClickMicrophoneButton() {
    switch (microphoneState_) {
        case MicrophoneState::Unspecified:
            log::Info("UI: goUserClickMicrophoneButton ignoring click while starting up");
            break;
        case MicrophoneState::Disable:
            log::Info("UI: goUserClickMicrophoneButton ignoring click while disabled");
            break;
        case MicrophoneState::On:
        case MicrophoneState::Pause:
            log::Info("UI: goUserClickMicrophoneButton going off");
            // Set at once rather than on confirmation from the bus, so a second quick click
            // already sees the new state and switches back.
            microphoneState_ = MicrophoneState::Off;
            bus_.MicrophoneChannel.send(MicrophoneRequest{MicrophoneRequestType_MicrophoneOff});
            bus_.InterpreterChannel.send(InterpreterRequest{.Type = InterpreterRequestType_MicrophoneClickOff});
            window_->updateMicrophone(MicrophoneState::Off);
            break;
        case MicrophoneState::Off:
            log::Info("UI: goUserClickMicrophoneButton going on");
            microphoneState_ = MicrophoneState::On;
            bus_.MicrophoneChannel.send(MicrophoneRequest{MicrophoneRequestType_MicrophoneOn});
            window_->updateMicrophone(MicrophoneState::On);
            break;
    }
}

// The size is kept for the guides, which openGuideWindow lays over the whole monitor; the
// interpreter is sent just the scaling.
void Service::monitorSizeUpdated(const rectangle& size) {
    monitorWidth_ = size.width;
    monitorHeight_ = size.height;
    bus_.InterpreterChannel.send(InterpreterRequest{.Type = InterpreterRequestType_ScalingUpdate, .Scaling = size.scaling});
    log::Info("UI: Monitor size updated: {}x{}, {:f}", size.width, size.height, size.scaling);
}

void Service::updateActiveModes(std::vector<std::string> states, std::vector<std::string> modes) {
    // Logged first, since the next statement moves both lists away.
    log::Info("UI: updating active modes: {} | {}", log::list(states), log::list(modes));
    window_->updateActiveModes(activeModesText(std::move(states), std::move(modes)));
}

// Both settings are tried even when the first is refused, so the response can name both errors. It
// is written into the values themselves, which runListener then sends back.
void Service::setupSave(setupValues& values) {
    const std::string threshold = trimSpace(values.threshold);
    const std::string gap = trimSpace(values.gap);
    log::Info("UI: setup save values: threshold={}, gap={}, startAtLogin={}", log::quote(threshold), log::quote(gap),
              values.startAtLogin);
    const auto thresholdResult = settings_.setThreshold(threshold);
    const auto gapResult = settings_.setGap(gap);
    // Shows the value read back from the settings, not the typed text, and leaves the display
    // alone when the new threshold was refused.
    if (thresholdResult) window_->updateMicrophoneThreshold(static_cast<int>(settings_.getThreshold()));
    bus_.MicrophoneChannel.send(MicrophoneRequest{MicrophoneRequestType_DynamicSettingsUpdate});
    values.response =
        withStartAtLoginAnswer(setupResponse(thresholdResult, gapResult), saveStartAtLogin(values.startAtLogin));
}

Result<std::string> Service::saveStartAtLogin(bool enabled) {
    // The setting is stored whatever becomes of the entry, so that the next start and the next
    // opening of the window show what the user chose.
    const Result<std::string> stored = settings_.setStartAtLogin(enabled);
    // Also when unchanged: an entry the user removed with the desktop's own tools comes back.
    if (MaybeError error = settings_.applyStartAtLogin(enabled)) {
        log::Info("UI: start at login could not be {}: {}", enabled ? "set" : "removed", *error);
        return makeError("ERROR: Start at login could not be {}: {}", enabled ? "set" : "removed", error->message());
    }
    // Reached when the entry was applied; otherwise its error has been returned in place of this
    // answer.
    return stored;
}

void Service::openGuideWindow(GuideType type, const std::vector<UiScreenLabel>& labels) {
    // Starts again from the whole monitor, so narrowing done in an earlier guide does not carry
    // over.
    guideRectangle_ = rectangle{0, 0, monitorWidth_, monitorHeight_, 0};
    const auto [pointerX, pointerY] = pointer_.position();
    const int width = static_cast<int>(monitorWidth_);
    const int height = static_cast<int>(monitorHeight_);
    switch (type) {
        case GuideType::Grid:
            window_->openGuideWindow(GuideType::Grid, 0, 0, width, height);
            // The pointer starts in the middle of the grid, at 960, 540 on a 1920x1080 monitor, as
            // it is centred again after each narrowing.
            pointer_.moveTo(width / 2, height / 2);
            break;
        case GuideType::Vertical: window_->openGuideWindow(GuideType::Vertical, pointerX, pointerY, width, height); break;
        case GuideType::Screen: {
            std::vector<ScreenLabel> screenLabels;
            screenLabels.reserve(labels.size());
            for (std::size_t i = 0; i < labels.size(); ++i) {
                // Labels count from 1 in the order of the list, so the item at index 0 is shown as
                // "1".
                screenLabels.push_back(
                    {std::to_string(i + 1), static_cast<int>(labels[i].X), static_cast<int>(labels[i].Y)});
            }
            window_->openScreenGuideWindow(std::move(screenLabels));
            break;
        }
        // Returns before the type is stored, leaving guideType_ as it was.
        default: log::Info("UI: guide open received unexpected guide type: {}", static_cast<int>(type)); return;
    }
    guideType_ = type;
}

// The two line guides take turns: the first selection after opening sets x and the next sets y, so
// 300 and then 200 bring the pointer to 300, 200. A third sets x again. The type is switched
// before the update, so it names the guide now on screen. A screen guide takes no selections here
// and ends in the default case.
void Service::updateGuideWindow(std::int64_t selection) {
    log::Info("UI: Updating mouse guide window: {}", selection);
    switch (guideType_) {
        case GuideType::Grid: updateGuideWindowGrid(selection); break;
        case GuideType::Vertical:
            guideType_ = GuideType::Horizontal;
            updateGuideWindowHorizontal(selection);
            break;
        case GuideType::Horizontal:
            guideType_ = GuideType::Vertical;
            updateGuideWindowVertical(selection);
            break;
        default:
            log::Info("UI: update guide received unexpected guide type: {}", static_cast<int>(guideType_));
            break;
    }
}

// Each valid selection shrinks the stored rectangle to a third of its width and height, so a width
// of 1920 goes to 640, then 213, then 71. An invalid one changes neither the rectangle nor the
// pointer.
void Service::updateGuideWindowGrid(std::int64_t selection) {
    const std::optional<rectangle> narrowed = narrowGrid(guideRectangle_, selection);
    if (!narrowed) {
        log::Info("UI: grid guide update provided invalid selection: {}", selection);
        return;
    }
    guideRectangle_ = *narrowed;
    const rectangle& r = guideRectangle_;
    window_->updateGuideWindow(GuideType::Grid, static_cast<int>(r.x), static_cast<int>(r.y),
                               static_cast<int>(r.width), static_cast<int>(r.height));
    // Centre of the cell in monitor pixels: a 640x360 cell at 1280, 360 puts the pointer at 1600,
    // 540.
    pointer_.moveTo(static_cast<int>(r.x + r.width / 2), static_cast<int>(r.y + r.height / 2));
}

// Replaces x and keeps the pointer's present y, so a move made by hand since the last selection is
// respected. The window is given the same point the pointer was sent to.
void Service::updateGuideWindowHorizontal(std::int64_t selection) {
    const auto [px, py] = pointer_.position();
    const int s = static_cast<int>(selection);
    pointer_.moveTo(s, py);
    window_->updateGuideWindow(GuideType::Horizontal, s, py, static_cast<int>(guideRectangle_.width),
                               static_cast<int>(guideRectangle_.height));
}

// The counterpart for y: x stays where the pointer is, normally where the previous selection put
// it.
void Service::updateGuideWindowVertical(std::int64_t selection) {
    const auto [px, py] = pointer_.position();
    const int s = static_cast<int>(selection);
    pointer_.moveTo(px, s);
    window_->updateGuideWindow(GuideType::Vertical, px, s, static_cast<int>(guideRectangle_.width),
                               static_cast<int>(guideRectangle_.height));
}

void Service::goUserShutdown() { bus_.MasterChannel.send(MasterRequest{MasterRequestType_Quit}); }

void Service::goUserClickMicrophoneButton() { microphoneButtonChannel_.send(true); }

// Goes through the bus like other requests, so the setup window is opened by dispatch with the
// current settings.
void Service::goUserClickMicrophoneLevel() { bus_.UiChannel.send(UiRequest{.Type = UiRequestType_OpenSetup}); }

void Service::goOpenHelp() { bus_.InterpreterChannel.send(InterpreterRequest{.Type = InterpreterRequestType_OpenHelp}); }

// The window layer may call this again whenever its geometry changes; the stored size changes when
// the listener handles the message, and a guide already open keeps its rectangle.
void Service::goSetMonitorSize(int width, int height, double scaling) {
    log::Info("UI: received monitor size: {}x{}, scaling: {:f}", width, height, scaling);
    monitorSizeChannel_.send(rectangle{0, 0, width, height, scaling});
}

void Service::goGuideWindowClosed() {
    log::Info("UI: guide window closed");
    std::lock_guard lock(closeGuideMutex_);
    // No channel is held unless a close request left one after the last opening; otherwise there
    // is nobody to tell.
    if (closeGuideChannel_) closeGuideChannel_->trySend(true);
}

void Service::goLogInfo(const std::string& line) { log::Info("{}: {}", layerName(), line); }

// Holds the caller until the listener has run setupSave, so it depends on runListener serving the
// channel. The values received are the ones sent, now with the response.
std::string Service::goSetupSave(const std::string& threshold, const std::string& gap, bool startAtLogin) {
    setupSaveChannel_.send(setupValues{threshold, gap, "", startAtLogin});
    return setupSaveChannel_.receive().response;
}

// A failure is logged and ends the program through the master. Otherwise the result of
// processImages is passed on unchanged; the GTK layer reloads its images when it is true.
bool Service::goProcessImages(int largeSize, int smallSize) {
    const Result<bool> written = images_.processImages(largeSize, smallSize);
    if (!written) {
        log::Info("UI: failed to process images: {}", written.error());
        bus_.MasterChannel.send(MasterRequest{MasterRequestType_Quit});
        return false;
    }
    return *written;
}

}  // namespace voxmere::ui
