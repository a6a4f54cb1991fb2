#pragma once
// Tells which window has the keyboard focus, each time that changes. The desktop reports the
// changes (a property event on X11, a window-event hook on Windows); nothing is polled.

#include <functional>
#include <memory>

#include "error/error.h"
#include "messaging/requests.h"

namespace voxmere::focus {

using FocusListener = std::function<void(const messaging::FocusedWindow&)>;

// Watches on a thread of its own until destroyed.
class FocusWatcher {
public:
    virtual ~FocusWatcher() = default;
};

// Calls listener on the watcher's thread with the focused window as watching begins and again
// whenever another window (or, for a title pattern, another title) takes over. Fails when the
// desktop cannot be reached.
Result<std::unique_ptr<FocusWatcher>> watchFocus(FocusListener listener);

}  // namespace voxmere::focus
