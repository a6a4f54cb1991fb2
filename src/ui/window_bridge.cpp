#include "ui/window_bridge.h"

#include <utility>

#include <fmt/format.h>

namespace voxmere::ui {

void WindowBridge::quit() {
    logInfo("quitting");
    post(PostedMessage::Quit, [this] { onQuit(); });
}

void WindowBridge::updateMicrophone(WindowMicrophoneState state) {
    logInfo("updateMicrophone");
    post(PostedMessage::UpdateMicrophone, [this, state] {
        logInfo(fmt::format("WM_VOXMERE_UPDATE_MICROPHONE: {}", static_cast<int>(state)));
        onUpdateMicrophone(state);
    });
}

void WindowBridge::updateMicrophoneThreshold(int threshold) {
    logInfo("updateMicrophoneThreshold");
    post(PostedMessage::UpdateMicrophoneThreshold, [this, threshold] { onUpdateMicrophoneThreshold(threshold); });
}

void WindowBridge::updateMicrophoneLevel(int amplitude, bool isUtterance) {
    // Ten times a second: no log line.
    post(PostedMessage::UpdateMicrophoneLevel,
         [this, amplitude, isUtterance] { onUpdateMicrophoneLevel(amplitude, isUtterance); });
}

void WindowBridge::updateActiveModes(std::string text) {
    logInfo("updateActiveModes");
    post(PostedMessage::UpdateActiveModes, [this, text = std::move(text)] {
        logInfo("WM_VOXMERE_UPDATE_ACTIVE_MODES: " + text);
        onUpdateActiveModes(text);
    });
}

void WindowBridge::appendHistory(std::string text) {
    logInfo("appendHistory");
    post(PostedMessage::AppendHistory, [this, text = std::move(text)] {
        // Whole, unlike the layer's other lines: an entry's outcome (a bad input) comes at its
        // end, after the phrase, and the log is where it is read later.
        callbacks_.goLogInfo("WM_VOXMERE_APPEND_HISTORY: " + text);
        onAppendHistory(text);
    });
}

void WindowBridge::openMessageBox(std::string title, std::string message) {
    post(PostedMessage::OpenMessageBox, [this, title = std::move(title), message = std::move(message)] {
        logInfo(fmt::format("WM_VOXMERE_OPEN_MESSAGE_BOX: {}, {}", title, message));
        onOpenMessageBox(title, message);
    });
}

void WindowBridge::openSetup(int threshold, int gap, std::string message) {
    logInfo("post open setup window");
    post(PostedMessage::OpenSetup, [this, threshold, gap, message = std::move(message)] {
        logInfo("WM_VOXMERE_OPEN_SETUP for setup window");
        onOpenSetup(threshold, gap, message);
    });
}

void WindowBridge::openGuideWindow(WindowGuideType type, int x, int y, int width, int height) {
    logInfo("open guide window");
    post(PostedMessage::OpenGuide, [this, type, rectangle = GuideRect{x, y, x + width, y + height}] {
        logInfo("WM_VOXMERE_OPEN_GUIDE");
        onOpenGuide(type, rectangle);
    });
}

void WindowBridge::openScreenGuideWindow(std::vector<ScreenLabel> labels) {
    logInfo("open screen guide window");
    post(PostedMessage::OpenScreenGuide, [this, labels = std::move(labels)]() mutable {
        logInfo("WM_VOXMERE_OPEN_SCREEN_GUIDE");
        onOpenScreenGuide(std::move(labels));
    });
}

void WindowBridge::updateGuideWindow(WindowGuideType type, int x, int y, int width, int height) {
    logInfo("update guide window");
    post(PostedMessage::UpdateGuide, [this, type, rectangle = GuideRect{x, y, x + width, y + height}] {
        logInfo("WM_VOXMERE_UPDATE_GUIDE");
        onUpdateGuide(type, rectangle);
    });
}

void WindowBridge::closeGuideWindow() {
    logInfo("close guide window");
    post(PostedMessage::CloseGuide, [this] {
        logInfo("WM_VOXMERE_CLOSE_GUIDE");
        onCloseGuide();
        // Also when no guide was shown: a waiting interpreter gets its answer.
        callbacks_.goGuideWindowClosed();
    });
}

}  // namespace voxmere::ui
