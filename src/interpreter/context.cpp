#include "interpreter/context.h"

#include <algorithm>

#include "log/log.h"
#include "text/utf8.h"

namespace voxmere::interpreter {

using namespace messaging;

namespace {
bool waitUnlessQuit(Context& context, Clock::duration length) {
    if (context.quitReceived) return false;
    Select select;
    select.on(context.bus.InterpreterQuitChannel, [&](bool) { receiveQuit(context); });
    select.waitFor(length);
    return !context.quitReceived;
}
}  // namespace

Context::Context(input::Device& device, const settings::SettingsData& settings, SettingsReader reader, Bus& bus)
    : device(device),
      settings(settings),
      reader(std::move(reader)),
      bus(bus),
      commandWait([this](Clock::duration length) { return waitUnlessQuit(*this, length); }) {}

void receiveQuit(Context& context) {
    log::Info("Interpreter received quit signal");
    context.quitReceived = true;
}

bool quitArrived(Context& context) {
    if (!context.quitReceived && context.bus.InterpreterQuitChannel.tryReceive()) receiveQuit(context);
    return context.quitReceived;
}

bool pause(Context& context, Clock::duration length) {
    if (context.quitReceived) return false;
    // A wait that ends early ends it because the program is ending.
    if (!context.commandWait(length)) context.quitReceived = true;
    return !context.quitReceived;
}

void typeText(Context& context, const std::string& text) {
    // A few characters at a time, looking for the quit signal before each piece: typing a long
    // dictation or pasted text takes seconds, and quitting must not wait for its end.
    constexpr std::size_t charactersPerPiece = 16;
    std::size_t start = 0;
    while (start < text.size() && !quitArrived(context)) {
        std::size_t end = start;
        for (std::size_t count = 0; count < charactersPerPiece && end < text.size(); ++count) {
            // Bytes that are not UTF-8 go one at a time; the device skips them.
            end += std::max<std::size_t>(utf8::decode(text, end).length, 1);
        }
        context.device.typeText(std::string_view(text).substr(start, end - start));
        start = end;
    }
}

void tapKey(Context& context, const std::string& name, bool withShift) {
    if (!quitArrived(context)) context.device.keyTap(name, withShift);
}

}  // namespace voxmere::interpreter
