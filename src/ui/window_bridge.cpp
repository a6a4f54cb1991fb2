/*
 * Carries requests over to the window thread in two halves. The caller's half posts a lambda that
 * owns its arguments; the posted half updates toolbar_, setup_ or guide_ and then, if drawing()
 * allows, has the matching view show the result. saveSetup already runs on the window thread, so
 * it skips the queue and calls the service directly. As models change only on that thread, they
 * need no lock.
 */
#include "ui/window_bridge.h"

#include <utility>

#include <fmt/format.h>

namespace voxmere::ui {

void WindowBridge::quit() {
    logInfo("quitting");
    // The work captures this, as all posted work here does, so the bridge must outlive whatever is
    // still queued. onQuit runs whether or not drawing() holds.
    post(PostedMessage::Quit, [this] { onQuit(); });
}

void WindowBridge::updateMicrophone(MicrophoneState state) {
    logInfo("updateMicrophone");
    post(PostedMessage::UpdateMicrophone, [this, state] {
        logInfo(fmt::format("WM_VOXMERE_UPDATE_MICROPHONE: {}", static_cast<int>(state)));
        toolbar_.setMicrophone(state);
        if (drawing()) toolbarView_->showMicrophone(toolbar_.image());
    });
}

void WindowBridge::updateMicrophoneThreshold(int threshold) {
    logInfo("updateMicrophoneThreshold");
    post(PostedMessage::UpdateMicrophoneThreshold, [this, threshold] {
        toolbar_.setThreshold(threshold);
        if (drawing()) toolbarView_->redrawLevel();
    });
}

void WindowBridge::updateMicrophoneLevel(int amplitude, bool isUtterance) {
    // Ten times a second: no log line.
    post(PostedMessage::UpdateMicrophoneLevel, [this, amplitude, isUtterance] {
        // Tested before the view is asked for its meter size, since the view pointer may still be
        // null. The level is stored all the same; with no meter to repaint, the result of setLevel
        // is dropped.
        if (!drawing()) {
            toolbar_.setLevel(amplitude, isUtterance, 0, 0);
            return;
        }
        // Levels arrive often, so the meter is redrawn only when the bar would look different; a
        // new threshold redraws it unconditionally.
        if (toolbar_.setLevel(amplitude, isUtterance, toolbarView_->levelWidth(), toolbarView_->levelHeight())) {
            toolbarView_->redrawLevel();
        }
    });
}

void WindowBridge::updateActiveModes(std::string text) {
    logInfo("updateActiveModes");
    // mutable lets the work move its own text into the model. The log line has to come before that
    // move, and the view reads the text back from the model after it.
    post(PostedMessage::UpdateActiveModes, [this, text = std::move(text)]() mutable {
        logInfo("WM_VOXMERE_UPDATE_ACTIVE_MODES: " + text);
        toolbar_.setModes(std::move(text));
        if (drawing()) toolbarView_->showModes(toolbar_.modes());
    });
}

void WindowBridge::appendHistory(std::string text) {
    logInfo("appendHistory");
    post(PostedMessage::AppendHistory, [this, text = std::move(text)] {
        // Whole, unlike the layer's other lines: an entry's outcome (a bad input) comes at its
        // end, after the phrase, and the log is where it is read later.
        callbacks_.goLogInfo("WM_VOXMERE_APPEND_HISTORY: " + text);
        toolbar_.appendHistory(text);
        if (drawing()) toolbarView_->appendHistory(text);
    });
}

void WindowBridge::openMessageBox(std::string title, std::string message) {
    post(PostedMessage::OpenMessageBox, [this, title = std::move(title), message = std::move(message)] {
        logInfo(fmt::format("WM_VOXMERE_OPEN_MESSAGE_BOX: {}, {}", title, message));
        // A message box has no model, so without a display the log line is the only trace of it.
        if (drawing()) onOpenMessageBox(title, message);
    });
}

void WindowBridge::openSetup(int threshold, int gap, bool startAtLogin, std::string message) {
    logInfo("post open setup window");
    post(PostedMessage::OpenSetup, [this, threshold, gap, startAtLogin, message = std::move(message)]() mutable {
        logInfo("WM_VOXMERE_OPEN_SETUP for setup window");
        setup_ = openedSetup(threshold, gap, startAtLogin, std::move(message));
        if (drawing()) setupView_->showSetup(setup_);
    });
}

void WindowBridge::saveSetup(const std::string& typedThreshold, const std::string& typedGap, bool startAtLogin) {
    logInfo("clicked setup save button");
    // The fields are cut to their maximum length first, so the model and the service get the same
    // text. They stay in setup_ whatever the service answers.
    setup_.threshold = setupFieldValue(typedThreshold);
    setup_.gap = setupFieldValue(typedGap);
    setup_.startAtLogin = startAtLogin;
    // Runs synchronously: the window thread handles nothing else until the answer is back.
    setup_.status = callbacks_.goSetupSave(setup_.threshold, setup_.gap, startAtLogin);
    if (drawing()) setupView_->showStatus(setup_.status);
}

void WindowBridge::showGuide(bool opened) {
    if (drawing()) guideView_->showGuide(guide_, opened);
}

void WindowBridge::openGuideWindow(GuideType type, int x, int y, int width, int height) {
    logInfo("open guide window");
    // Turns a size into a far corner: x 100, y 50, width 300, height 200 become {100, 50, 400,
    // 250}. The sums are made on the calling thread and must fit an int.
    post(PostedMessage::OpenGuide, [this, type, rectangle = GuideRect{x, y, x + width, y + height}] {
        logInfo("WM_VOXMERE_OPEN_GUIDE");
        guide_.open(type, rectangle);
        showGuide(true);
    });
}

void WindowBridge::openScreenGuideWindow(std::vector<ScreenLabel> labels) {
    logInfo("open screen guide window");
    post(PostedMessage::OpenScreenGuide, [this, labels = std::move(labels)]() mutable {
        logInfo("WM_VOXMERE_OPEN_SCREEN_GUIDE");
        guide_.openScreen(std::move(labels));
        showGuide(true);
    });
}

void WindowBridge::updateGuideWindow(GuideType type, int x, int y, int width, int height) {
    logInfo("update guide window");
    post(PostedMessage::UpdateGuide, [this, type, rectangle = GuideRect{x, y, x + width, y + height}] {
        logInfo("WM_VOXMERE_UPDATE_GUIDE");
        guide_.update(type, rectangle);
        showGuide(false);
    });
}

void WindowBridge::closeGuideWindow() {
    logInfo("close guide window");
    post(PostedMessage::CloseGuide, [this] {
        logInfo("WM_VOXMERE_CLOSE_GUIDE");
        // The model is cleared and the view hidden before the callback, so the service hears of
        // the close only once both are done.
        guide_.close();
        if (drawing()) guideView_->hideGuide();
        // Also when no guide was shown or the display is gone: a waiting interpreter gets its
        // answer.
        callbacks_.goGuideWindowClosed();
    });
}

}  // namespace voxmere::ui
