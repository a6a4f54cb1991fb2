#pragma once
// What the interpreter's functions do to the desktop: synthetic keys and pointer, typed text,
// the clipboard and the browser. One implementation per operating system; tests use a fake.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "error/error.h"

namespace voxmere::input {

struct Point {
    std::int64_t x = 0;
    std::int64_t y = 0;
    bool operator==(const Point&) const = default;
};

enum class Button { Left, Right, Middle };

class Device {
public:
    virtual ~Device() = default;

    // One key-down or key-up event for a key name of the key table. Names without a key on
    // this system send nothing.
    virtual void keyToggle(std::string_view name, bool down) = 0;
    // Key down, 5 ms, key up; with shift held around it when asked.
    virtual void keyTap(std::string_view name, bool withShift = false) = 0;
    // Types each character of the UTF-8 text as a Unicode character.
    virtual void typeText(std::string_view text) = 0;

    virtual Point screenSize() = 0;
    virtual Point pointerPosition() = 0;
    virtual void moveTo(Point target) = 0;
    virtual void moveBy(Point delta) = 0;
    // Down, 5 ms, up; a double click repeats it after 200 ms.
    virtual void click(Button button, bool doubleClick) = 0;
    virtual void leftButton(bool down) = 0;
    // count notches, +1 up or -1 down, 10 ms after each.
    virtual void wheel(int direction, std::int64_t count) = 0;

    // The clipboard's text, or the failure that prevented reading it.
    virtual Result<std::string> clipboardText() = 0;
    // Opens a local file in the user's default web browser.
    virtual MaybeError openInBrowser(const std::string& path) = 0;
};

// A device made of single events: each operating system sends pointer moves, button and wheel
// events, and the timing of clicks, drags and scrolling is written once here.
class EventDevice : public Device {
public:
    // An absolute move to the current position plus the distance: pointer acceleration would
    // scale a relative one.
    void moveBy(Point delta) override;
    void click(Button button, bool doubleClick) override;
    void leftButton(bool down) override { buttonEvent(Button::Left, down); }
    void wheel(int direction, std::int64_t count) override;

protected:
    virtual void buttonEvent(Button button, bool down) = 0;
    // One notch, +1 up or -1 down.
    virtual void wheelNotch(int direction) = 0;
    virtual void sleep(double milliseconds);

private:
};

// The device of this operating system. Returns an error when the desktop cannot be reached.
Result<std::unique_ptr<Device>> makeDevice();

}  // namespace voxmere::input
