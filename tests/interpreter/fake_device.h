#pragma once
// A desktop that records what it is asked to do, one line per event, in order. Pauses are
// recorded rather than slept, so their length is checked as a timing class.

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "input/input.h"

namespace voxmere::testing {

class FakeDevice final : public input::Device {
public:
    void keyToggle(std::string_view name, bool down) override {
        events.push_back(fmt::format("{} {}", down ? "down" : "up", name));
    }
    void keyTap(std::string_view name, bool withShift) override {
        events.push_back(fmt::format("tap {}{}", withShift ? "shift+" : "", name));
        if (onKeys) onKeys();
    }
    void typeText(std::string_view text) override {
        // Stands for any fault of the desktop layer that surfaces as an exception.
        if (!throwOnType.empty() && text == throwOnType) throw std::runtime_error("desktop went away");
        events.push_back(fmt::format("type {}", text));
        typed += text;
        if (onKeys) onKeys();
    }
    input::Point screenSize() override { return size; }
    input::Point pointerPosition() override { return pointer; }
    void moveTo(input::Point target) override {
        pointer = target;
        events.push_back(fmt::format("move {},{}", target.x, target.y));
    }
    void moveBy(input::Point delta) override {
        pointer = {pointer.x + delta.x, pointer.y + delta.y};
        events.push_back(fmt::format("moveBy {},{}", delta.x, delta.y));
    }
    void click(input::Button button, bool doubleClick) override {
        const char* name = button == input::Button::Left ? "left" : button == input::Button::Right ? "right" : "middle";
        events.push_back(fmt::format("{} {}", doubleClick ? "double" : "click", name));
    }
    void leftButton(bool down) override { events.push_back(down ? "button down" : "button up"); }
    void wheel(int direction, std::int64_t count) override {
        events.push_back(fmt::format("wheel {} {}", direction > 0 ? "up" : "down", count));
    }
        Result<std::string> clipboardText() override { return clipboard; }
    MaybeError openInBrowser(const std::string& path) override {
        events.push_back("open " + path);
        return browserError;
    }
    // The interpreter's waits, recorded instead of waited (see commandWait).
    void pause(std::int64_t milliseconds) { events.push_back(fmt::format("pause {}", milliseconds)); }

    // Events and typed text so far, then forgotten.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(events);
        typed.clear();
        return out;
    }

    std::vector<std::string> events;
    std::string typed;
    input::Point size{1920, 1080};
    input::Point pointer{100, 100};
    Result<std::string> clipboard = std::string();
    MaybeError browserError;
    std::string throwOnType;
    // Called after each tap and each piece of typed text, as the desktop takes its time.
    std::function<void()> onKeys;
};

}  // namespace voxmere::testing
