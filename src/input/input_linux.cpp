// X11 input through XTest on a Display connection of its own (Xlib is not thread-safe).

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/XF86keysym.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <cstring>
#include <thread>
#include <unordered_map>
#include <vector>

#include "input/browser_command.h"
#include "input/input.h"
#include "input/key_names.h"
#include "platform/x11_connection.h"
#include "platform/x11_monitor.h"

// The process environment, handed to the openers so that they inherit settings such as DISPLAY.
extern char** environ;

namespace voxmere::input {
namespace {

void sleepMs(double milliseconds) {
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<std::int64_t>(milliseconds * 1000)));
}

// Built once, on the first call. The string_view keys point at string literals, which live as long
// as the program, so a key added here must not come from a temporary string.
const std::unordered_map<std::string_view, KeySym>& namedKeys() {
    static const std::unordered_map<std::string_view, KeySym> keys = [] {
        std::unordered_map<std::string_view, KeySym> table{
            {"backspace", XK_BackSpace}, {"delete", XK_Delete}, {"enter", XK_Return}, {"tab", XK_Tab},
            {"esc", XK_Escape}, {"escape", XK_Escape}, {"up", XK_Up}, {"down", XK_Down}, {"right", XK_Right},
            {"left", XK_Left}, {"home", XK_Home}, {"end", XK_End}, {"pageup", XK_Page_Up},
            {"pagedown", XK_Page_Down}, {"cmd", XK_Super_L}, {"lcmd", XK_Super_L}, {"rcmd", XK_Super_R},
            {"alt", XK_Alt_L}, {"lalt", XK_Alt_L}, {"ralt", XK_Alt_R}, {"ctrl", XK_Control_L},
            {"control", XK_Control_L}, {"lctrl", XK_Control_L}, {"rctrl", XK_Control_R}, {"shift", XK_Shift_L},
            {"lshift", XK_Shift_L}, {"rshift", XK_Shift_R}, {"capslock", XK_Caps_Lock}, {"space", XK_space},
            {"insert", XK_Insert}, {"menu", XK_Menu}, {"print", XK_Print}, {"printscreen", XK_Print},
            {"audio_mute", XF86XK_AudioMute}, {"audio_vol_down", XF86XK_AudioLowerVolume},
            {"audio_vol_up", XF86XK_AudioRaiseVolume}, {"audio_play", XF86XK_AudioPlay},
            {"audio_pause", XF86XK_AudioPlay}, {"audio_stop", XF86XK_AudioStop}, {"audio_prev", XF86XK_AudioPrev},
            {"audio_next", XF86XK_AudioNext}, {"num_lock", XK_Num_Lock}, {"num.", XK_KP_Decimal},
            {"num+", XK_KP_Add}, {"num-", XK_KP_Subtract}, {"num*", XK_KP_Multiply}, {"num/", XK_KP_Divide},
            {"num_enter", XK_KP_Enter}, {"num_equal", XK_equal},
        };
        static const char* const functionKeys[] = {"f1",  "f2",  "f3",  "f4",  "f5",  "f6",  "f7",  "f8",
                                                   "f9",  "f10", "f11", "f12", "f13", "f14", "f15", "f16",
                                                   "f17", "f18", "f19", "f20", "f21", "f22", "f23", "f24"};
        // The function keysyms are consecutive: "f5" has index 4 and gets XK_F1 + 4, which is
        // XK_F5.
        for (int i = 0; i < 24; ++i) table[functionKeys[i]] = XK_F1 + i;
        static const char* const numpad[] = {"num0", "num1", "num2", "num3", "num4",
                                             "num5", "num6", "num7", "num8", "num9"};
        for (int i = 0; i < 10; ++i) table[numpad[i]] = XK_KP_0 + i;
        return table;
    }();
    return keys;
}

// Decodes one UTF-8 character; returns 0 unless the text is exactly one character.
char32_t singleRune(std::string_view text) {
    if (text.empty()) return 0;
    const auto lead = static_cast<unsigned char>(text[0]);
    // The high bits of the first byte give the length; 0 marks a byte that cannot start a
    // character, such as a continuation byte.
    std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || length != text.size()) return 0;
    // Strips the length bits from the first byte; each following byte then adds six bits. For "é",
    // bytes C3 A9, this gives 0x03, and 0x03 << 6 | 0x29 is 0xE9.
    char32_t rune = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
    for (std::size_t i = 1; i < length; ++i) rune = (rune << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    return rune;
}

// Printable ASCII and Latin-1 characters are their own keysyms; others use X's Unicode range, so
// the euro sign U+20AC becomes 0x010020AC. Newline and tab map to the symbols of the keys that
// produce them.
KeySym runeKeysym(char32_t rune) {
    if (rune == '\n') return XK_Return;
    if (rune == '\t') return XK_Tab;
    if ((rune >= 0x20 && rune < 0x7F) || (rune >= 0xA0 && rune <= 0xFF)) return rune;
    return 0x01000000 | rune;
}

// Owns the display connection and closes it at the end. Names and characters are turned into
// keycodes through the keysyms_ table, which followKeyboardChanges refreshes before a lookup;
// characters the layout lacks are put on spare keycodes for typing.
class X11Device final : public EventDevice {
public:
    explicit X11Device(Display* display) : display_(display) {
        screen_ = DefaultScreen(display_);
        XDisplayKeycodes(display_, &minKeycode_, &maxKeycode_);
        fetchKeyboardMapping();
        for (int code = minKeycode_; code <= maxKeycode_; ++code) {
            bool empty = true;
            for (int column = 0; column < keysymsPerKeycode_; ++column) {
                // One symbol in any column makes the key used; only keys with none at all may be
                // borrowed by typeRune.
                if (keysymAt(static_cast<KeyCode>(code), column) != NoSymbol) empty = false;
            }
            if (empty) spareKeycodes_.push_back(static_cast<KeyCode>(code));
        }
    }

    ~X11Device() override {
        // Give the remapped keys back their empty mapping.
        std::vector<KeySym> none(static_cast<std::size_t>(keysymsPerKeycode_), NoSymbol);
        // Only keycodes that typeRune actually remapped are in usedSpares_, so the rest of the
        // user's layout is left alone.
        for (KeyCode code : usedSpares_) XChangeKeyboardMapping(display_, code, keysymsPerKeycode_, none.data(), 1);
        if (window_) XDestroyWindow(display_, window_);
        XSync(display_, False);
        XCloseDisplay(display_);
    }

    void keyToggle(std::string_view name, bool down) override {
        if (isSilentKey(name) || lost()) return;
        followKeyboardChanges();
        bool shift = false;
        // The shift result is ignored here: toggling "A" presses or releases the A key alone, and
        // the caller toggles Shift itself.
        const KeyCode code = keycodeForName(name, shift);
        if (code == 0) return;
        XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
        // Xlib buffers requests, so without the flush the event could wait until some later call.
        XFlush(display_);
    }

    void keyTap(std::string_view name, bool withShift) override {
        if (isSilentKey(name) || lost()) return;
        followKeyboardChanges();
        bool shift = false;
        const KeyCode code = keycodeForName(name, shift);
        if (code == 0) {
            // A character that no key produces: type it instead.
            if (singleRune(name) != 0) typeText(name);
            return;
        }
        // Shift is held when the symbol needs it or the caller asks for it, and is pressed once
        // even if both apply.
        tapCode(code, shift || withShift);
    }

    void typeText(std::string_view text) override {
        std::size_t i = 0;
        while (i < text.size()) {
            const auto lead = static_cast<unsigned char>(text[i]);
            std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
            // Keeps a character cut off at the end of the text from reading past it; singleRune
            // then returns 0 for the fragment and it is skipped.
            length = std::min(length, text.size() - i);
            const char32_t rune = singleRune(text.substr(i, length));
            i += length;
            if (rune == 0) continue;
            typeRune(rune);
        }
    }

    // Positions are the primary monitor's, as on every system: the screen labels and guides
    // cover it alone, and its origin on the X screen need not be 0, 0.
    Point screenSize() override {
        const platform::MonitorRectangle monitor = platform::primaryMonitor(display_);
        return {monitor.width, monitor.height};
    }

    Point pointerPosition() override {
        Window root = 0;
        Window child = 0;
        int rootX = 0, rootY = 0, winX = 0, winY = 0;
        unsigned int mask = 0;
        XQueryPointer(display_, RootWindow(display_, screen_), &root, &child, &rootX, &rootY, &winX, &winY, &mask);
        const platform::MonitorRectangle monitor = platform::primaryMonitor(display_);
        // The server reports positions on the whole X screen, so the monitor's origin is
        // subtracted. With the primary monitor at x = 1920, a pointer at 2000 is reported as 80; a
        // pointer left of that monitor gives a negative x.
        return {rootX - monitor.x, rootY - monitor.y};
    }

    void moveTo(Point target) override {
        const platform::MonitorRectangle monitor = platform::primaryMonitor(display_);
        // Adds the origin that pointerPosition subtracts. The two must stay inverse, since moveBy
        // feeds the result of one into the other.
        XTestFakeMotionEvent(display_, screen_, monitor.x + static_cast<int>(target.x),
                             monitor.y + static_cast<int>(target.y), CurrentTime);
        XFlush(display_);
    }

    Result<std::string> clipboardText() override;
    MaybeError openInBrowser(const std::string& path) override;

protected:
    void buttonEvent(Button button, bool down) override {
        XTestFakeButtonEvent(display_, buttonNumber(button), down ? True : False, CurrentTime);
        XFlush(display_);
    }

    void wheelNotch(int direction) override {
        // X has no separate wheel event: a notch is a press and release of button 4 for up or 5
        // for down.
        const unsigned int number = direction > 0 ? 4 : 5;
        XTestFakeButtonEvent(display_, number, True, CurrentTime);
        XTestFakeButtonEvent(display_, number, False, CurrentTime);
        XFlush(display_);
    }

private:
    static unsigned int buttonNumber(Button button) {
        // X numbers the buttons from the left: 1 is left, 2 middle and 3 right.
        return button == Button::Left ? 1 : button == Button::Right ? 3 : 2;
    }

    // Keys are looked up in a table of the core keyboard mapping that this device keeps itself,
    // rather than through Xlib: Xlib fetches its tables again in the middle of a lookup once the
    // keyboard has changed, and a fetch cut short by the loss of the X server leaves them broken
    // for that lookup. Here a failed fetch keeps the table as it was.
    void fetchKeyboardMapping() {
        int perKeycode = 0;
        // Both ends of the keycode range count, hence the + 1: codes 8 to 255 are 248 keys.
        KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(minKeycode_), maxKeycode_ - minKeycode_ + 1,
                                          &perKeycode);
        if (!map) return;
        keysymsPerKeycode_ = perKeycode;
        // One row per keycode, each perKeycode symbols wide; keysymAt computes its index from this
        // layout.
        keysyms_.assign(map, map + static_cast<std::size_t>(maxKeycode_ - minKeycode_ + 1) * perKeycode);
        XFree(map);
    }

    // The server announces every change of the mapping (a layout switch, a key this device put a
    // character on) to every client.
    void followKeyboardChanges() {
        bool changed = false;
        XEvent event;
        // Empties the queue of these events without blocking, so that several changes cost a
        // single fetch.
        while (XCheckTypedEvent(display_, MappingNotify, &event)) {
            // The same event type also announces modifier and pointer button changes, which do not
            // affect the table.
            changed = changed || event.xmapping.request == MappingKeyboard;
        }
        if (changed) fetchKeyboardMapping();
    }

    KeySym keysymAt(KeyCode code, int column) const {
        // Out-of-range arguments give NoSymbol, so callers may ask for column 1 even when the
        // mapping has a single column.
        if (code < minKeycode_ || code > maxKeycode_ || column < 0 || column >= keysymsPerKeycode_) return NoSymbol;
        // With a lowest keycode of 8 and 7 symbols per key, code 38 in column 1 is at 30 * 7 + 1 =
        // 211. The size check below also covers a table that was never fetched.
        const std::size_t at = static_cast<std::size_t>(code - minKeycode_) * keysymsPerKeycode_ + column;
        return at < keysyms_.size() ? keysyms_[at] : NoSymbol;
    }

    // The first key with the symbol, looking at every key's first column before any second one.
    KeyCode keycodeOf(KeySym keysym) const {
        // Columns form the outer loop so that a key giving the symbol without Shift wins over a
        // lower-numbered key that needs it.
        for (int column = 0; column < keysymsPerKeycode_; ++column) {
            for (int code = minKeycode_; code <= maxKeycode_; ++code) {
                if (keysymAt(static_cast<KeyCode>(code), column) == keysym) return static_cast<KeyCode>(code);
            }
        }
        // Keycodes in X start at 8, so 0 is free to mean that no key has the symbol.
        return 0;
    }

    // Once the X server is gone nothing is sent or fetched any more.
    bool lost() const { return platform::x11ConnectionLost(display_); }

    // Named keys are tried first, then a name of exactly one character. Returns 0 when neither
    // leads to a key of the current mapping; shift is set only for a character found in the second
    // column.
    KeyCode keycodeForName(std::string_view name, bool& shift) {
        shift = false;
        KeySym keysym = NoSymbol;
        if (auto found = namedKeys().find(name); found != namedKeys().end()) {
            // A named key is the key itself, whatever level its symbol sits on.
            return keycodeOf(found->second);
        }
        if (char32_t rune = singleRune(name)) keysym = runeKeysym(rune);
        if (keysym == NoSymbol) return 0;
        const KeyCode code = keycodeOf(keysym);
        if (code == 0) return 0;
        // "A" usually sits in column 1 of the key whose column 0 is "a", so it needs Shift, while
        // "a" itself does not.
        if (keysymAt(code, 0) != keysym && keysymAt(code, 1) == keysym) shift = true;
        return code;
    }

    void tapCode(KeyCode code, bool shift) {
        if (lost()) return;
        const KeyCode shiftCode = keycodeOf(XK_Shift_L);
        if (shift) XTestFakeKeyEvent(display_, shiftCode, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        // Sends the press before the pause. Left in the buffer, it would reach the server together
        // with the release, and the key would not be held for 5 ms.
        XFlush(display_);
        sleepMs(5);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        // Shift goes up after the key, so it is held for the whole stroke.
        if (shift) XTestFakeKeyEvent(display_, shiftCode, False, CurrentTime);
        XFlush(display_);
    }

    // Uses an existing key when one gives the character plainly or with Shift, and otherwise
    // borrows a spare keycode.
    void typeRune(char32_t rune) {
        if (lost()) return;
        followKeyboardChanges();
        const KeySym keysym = runeKeysym(rune);
        KeyCode code = keycodeOf(keysym);
        if (code != 0) {
            const KeySym plain = keysymAt(code, 0);
            const KeySym shifted = keysymAt(code, 1);
            // Only the first two columns can be reached with Shift alone. A character found
            // further along falls through to the spare keys.
            if (plain == keysym || shifted == keysym) {
                tapCode(code, plain != keysym);
                return;
            }
        }
        // With no spare key to put it on, the character is dropped.
        if (spareKeycodes_.empty()) return;
        // Put the character on a spare key. The key keeps it until the rotation comes back to it:
        // clearing it at once loses characters the client has not yet looked up.
        code = spareKeycodes_[nextSpare_];
        // Goes round the spares in turn: with three of them the indexes run 0, 1, 2, 0. The more
        // spares there are, the longer each character stays on its key.
        nextSpare_ = (nextSpare_ + 1) % spareKeycodes_.size();
        usedSpares_.insert(code);
        // The whole row is filled with the character, so it comes out whichever column the
        // modifiers or layout in force select.
        std::vector<KeySym> row(static_cast<std::size_t>(keysymsPerKeycode_), keysym);
        XChangeKeyboardMapping(display_, code, keysymsPerKeycode_, row.data(), 1);
        // Waits until the server has processed the new mapping; the pause after it gives the other
        // programs time to take in the change.
        XSync(display_, False);
        sleepMs(10);
        // keysyms_ does not hold the new symbol yet. The server's announcement makes the next
        // followKeyboardChanges fetch it, after which the same character is found as an ordinary
        // key while it stays there.
        tapCode(code, false);
    }

    // Created on first use and never shown: it exists only to receive the clipboard's contents as
    // a property. PropertyChangeMask is needed for the events that announce the pieces of a large
    // text.
    Window selectionWindow() {
        if (!window_) {
            window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen_), 0, 0, 1, 1, 0, 0, 0);
            XSelectInput(display_, window_, PropertyChangeMask);
        }
        return window_;
    }

    Display* display_;
    int screen_ = 0;
    int minKeycode_ = 0;
    int maxKeycode_ = 0;
    // Starts at 1 and changes only together with keysyms_, because the table cannot be indexed
    // with another width.
    int keysymsPerKeycode_ = 1;
    std::vector<KeySym> keysyms_;
    // Collected once in the constructor. It cannot be rebuilt from the table later, as a borrowed
    // key no longer looks empty.
    std::vector<KeyCode> spareKeycodes_;
    std::size_t nextSpare_ = 0;
    // The spares given a character so far, which the destructor empties again; a set, since the
    // rotation returns to the same codes.
    std::set<KeyCode> usedSpares_;
    // Zero until selectionWindow creates it.
    Window window_ = 0;
};

// Waits for an event of the type on the window, up to the deadline.
bool waitForEvent(Display* display, Window window, int type, XEvent& event, std::chrono::steady_clock::time_point deadline) {
    // Polls every 2 ms instead of blocking in Xlib, so that a program that never answers cannot
    // hold the caller past the deadline.
    while (std::chrono::steady_clock::now() < deadline) {
        if (XCheckTypedWindowEvent(display, window, type, &event)) return true;
        sleepMs(2);
    }
    return false;
}

// X keeps no clipboard contents itself: the owning program is asked to convert its selection to
// UTF-8 and store it in a property on this device's window, and SelectionNotify tells when that is
// done.
Result<std::string> X11Device::clipboardText() {
    const Atom clipboard = XInternAtom(display_, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    const Atom property = XInternAtom(display_, "VOXMERE_CLIPBOARD", False);
    const Atom incr = XInternAtom(display_, "INCR", False);
    if (XGetSelectionOwner(display_, clipboard) == None) return Error("the clipboard is empty");
    const Window window = selectionWindow();
    XConvertSelection(display_, clipboard, utf8, property, window, CurrentTime);
    XFlush(display_);
    // One deadline covers the whole exchange, so a text arriving in pieces must also be complete
    // within these two seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    XEvent event;
    if (!waitForEvent(display_, window, SelectionNotify, event, deadline)) {
        return Error("the clipboard owner did not answer");
    }
    // A property of None is the owner's refusal to convert its contents to UTF-8 text.
    if (event.xselection.property == None) return Error("the clipboard holds no text");

    auto readProperty = [&](Atom& type, std::string& out) {
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        // The length is counted in 32-bit units and is large enough to take the value in one read.
        // True deletes the property once read, which in an incremental transfer asks the owner for
        // the next piece.
        XGetWindowProperty(display_, window, property, 0, 0x7FFFFFFF, True, AnyPropertyType, &type, &format, &items,
                           &after, &data);
        if (data) {
            // The format is the item size in bits: five items of format 8 are five bytes.
            out.assign(reinterpret_cast<char*>(data), items * static_cast<unsigned long>(format / 8));
            XFree(data);
        }
    };
    Atom type = None;
    std::string text;
    readProperty(type, text);
    // For an INCR reply the property holds no text, only the announcement of an incremental
    // transfer.
    if (type != incr) return text;
    // Large texts arrive in pieces, each announced by a new value of the property.
    text.clear();
    while (true) {
        if (!waitForEvent(display_, window, PropertyNotify, event, deadline)) {
            return Error("the clipboard transfer timed out");
        }
        if (event.xproperty.atom != property || event.xproperty.state != PropertyNewValue) continue;
        std::string piece;
        readProperty(type, piece);
        if (piece.empty()) break;
        text += piece;
    }
    return text;
}

// Starts one opener; true once it has exited successfully or is still running after two seconds
// (a browser started directly keeps running; one that is still starting is reaped later).
MaybeError runOpener(std::vector<std::string> command) {
    std::vector<char*> argv;
    // The pointers refer to the strings in command, which must stay unchanged until the process
    // has been spawned. The null pointer added after them ends the list.
    for (auto& argument : command) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Searches PATH for the program and returns the error number directly rather than through
    // errno.
    if (int error = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ); error != 0) {
        return makeError("could not start {}: {}", command[0], std::strerror(error));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // WNOHANG returns 0 while the child is still running, so the loop checks again every 10 ms
        // until the deadline.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
            // -1 stands for a child ended by a signal, which has no exit status.
            return makeError("{} failed with status {}", command[0], WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        }
        sleepMs(10);
    }
    // A child that nobody waits for would remain as a zombie after it ends. The thread outlives
    // this call, so it takes a copy of pid.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return std::nullopt;
}

MaybeError X11Device::openInBrowser(const std::string& path) {
    std::error_code ignored;
    // The error_code overloads report trouble without throwing; a path that cannot be resolved
    // then fails the existence check.
    const std::string absolute = std::filesystem::absolute(path, ignored).string();
    if (!std::filesystem::exists(absolute, ignored)) return makeError("help page not found: {}", path);
    // The user's own choice comes first: xdg-open consults BROWSER only when no desktop
    // application is registered for HTML files.
    const char* browser = std::getenv("BROWSER");
    MaybeError failure;
    // An unset variable counts as an empty list. The commands run in order until one succeeds, and
    // failure keeps the latest error.
    for (auto& command : browserCommands(browser ? browser : "", absolute)) {
        failure = runOpener(std::move(command));
        if (!failure) return std::nullopt;
    }
    // Set only when BROWSER named at least one command and all of them failed. In that case
    // xdg-open is not tried, and the last command's error is returned.
    if (failure) return failure;
    if (MaybeError error = runOpener({"xdg-open", absolute})) {
        return makeError("no browser opened it ({}); name one in the BROWSER environment variable", *error);
    }
    return std::nullopt;
}

}  // namespace

Result<std::unique_ptr<Device>> makeDevice() {
    Display* display = platform::openX11Display();
    if (!display) return Error("could not open the X display");
    int event = 0, error = 0, major = 0, minor = 0;
    // Every key, button and motion event goes through XTest, so the device is of no use without
    // it. No device owns the display yet, so it is closed by hand here.
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        XCloseDisplay(display);
        return Error("the X server lacks the XTEST extension");
    }
    return std::make_unique<X11Device>(display);
}

}  // namespace voxmere::input
