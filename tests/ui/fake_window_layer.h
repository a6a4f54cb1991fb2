/*
 * Lets tests compare plain text and coordinates instead of real windows. The layer's calls, apart
 * from name, format their arguments into one line and pass it to record, which appends it under a
 * mutex; take hands the lines over in call order and leaves the list empty. The pointer keeps its
 * position in public fields, which a test may set beforehand, and logs its moves without a lock.
 */
#pragma once
// A window layer that records every entry point as one line of text, and a pointer that
// records its moves, for the UI service's tests.

#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "ui/pointer.h"
#include "ui/window_layer.h"

namespace voxmere::ui {

class FakeWindowLayer : public WindowLayer {
public:
    std::string name() const override { return "Fake"; }
    int initialize(int wantWindowHeight, int wantLabelHeight) override {
        record(fmt::format("initialize {} {}", wantWindowHeight, wantLabelHeight));
        // Read without the mutex, so a test sets initializeResult before anything calls
        // initialize.
        return initializeResult;
    }
    int runMessageLoop() override {
        record("runMessageLoop");
        return 0;
    }
    void quit() override { record("quit"); }
    void updateMicrophone(MicrophoneState state) override {
        // Indexed by the enum's numeric value: the order must match MicrophoneState, and a new
        // state needs its name added here.
        static constexpr const char* names[] = {"Unspecified", "Disable", "On", "Off", "Pause"};
        record(fmt::format("updateMicrophone {}", names[static_cast<int>(state)]));
    }
    void updateMicrophoneThreshold(int threshold) override { record(fmt::format("updateMicrophoneThreshold {}", threshold)); }
    void updateMicrophoneLevel(int amplitude, bool isUtterance) override {
        record(fmt::format("updateMicrophoneLevel {} {}", amplitude, isUtterance ? 1 : 0));
    }
    void updateActiveModes(std::string text) override { record("updateActiveModes " + text); }
    void appendHistory(std::string text) override { record("appendHistory " + text); }
    void openMessageBox(std::string title, std::string message) override {
        record("openMessageBox " + title + ": " + message);
    }
    void openSetup(int threshold, int gap, bool startAtLogin, std::string message) override {
        // fmt writes a bool as true or false, giving for example openSetup 500 50 true ''. The
        // level line above writes 1 or 0 instead, so expected strings differ between the two.
        record(fmt::format("openSetup {} {} {} '{}'", threshold, gap, startAtLogin, message));
    }
    void openGuideWindow(GuideType type, int x, int y, int width, int height) override {
        record(fmt::format("openGuideWindow {} {} {} {} {}", static_cast<int>(type), x, y, width, height));
    }
    void openScreenGuideWindow(std::vector<ScreenLabel> labels) override {
        std::string text = "openScreenGuideWindow";
        // Labels 1 at 30,20 and 2 at 50,60 give "openScreenGuideWindow 1@30,20 2@50,60"; with no
        // labels only the bare name is recorded.
        for (const ScreenLabel& l : labels) text += fmt::format(" {}@{},{}", l.text, l.x, l.y);
        record(text);
    }
    void updateGuideWindow(GuideType type, int x, int y, int width, int height) override {
        record(fmt::format("updateGuideWindow {} {} {} {} {}", static_cast<int>(type), x, y, width, height));
    }
    void closeGuideWindow() override { record("closeGuideWindow"); }

    std::vector<std::string> take() {
        std::lock_guard lock(mutex_);
        // Swapping in an empty list means a second take returns only the calls made since the
        // first.
        return std::exchange(calls_, {});
    }

    int initializeResult = 0;

private:
    void record(std::string call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    std::mutex mutex_;
    std::vector<std::string> calls_;
};

class FakePointer : public PointerControl {
public:
    std::pair<int, int> position() override { return {x, y}; }
    void moveTo(int toX, int toY) override {
        x = toX;
        y = toY;
        // A move to the current position is logged too, so the size of moves counts calls, not
        // changes of place.
        moves.push_back({toX, toY});
    }
    int x = 0;
    int y = 0;
    std::vector<std::pair<int, int>> moves;
};

}  // namespace voxmere::ui
