#pragma once
// Modes, states and the active command table, over the interpreter's context.

#include <string>
#include <vector>

#include "error/error.h"
#include "interpreter/context.h"
#include "messaging/requests.h"

namespace voxmere::interpreter {

// Loads the modes and numbers into the context (on reload, reads their files again first).
// False when a reload failed or warned, and the context kept what it had.
bool processSettings(Context& context, bool reload);
// The mode or number files were saved: reloads them as the spoken reload does, and says so in
// the history.
void settingsFilesChanged(Context& context, const std::vector<std::string>& files);
[[nodiscard]] MaybeError toggleMode(Context& context, const std::string& name, bool wantActive);
void microphoneClickOff(Context& context);
// Another window has the focus: the application modes that belong to it come in on top of the
// user's modes, those of the window before go.
void focusChanged(Context& context, const messaging::FocusedWindow& window);
// The mode's name, or empty when no mode has that name or alternate.
std::string findMode(const Context& context, const std::string& name);
void updateActiveCommands(Context& context);
// The modes and states to the UI, and what can be said now to the recognizer (only when that
// changed).
void updateUiModes(Context& context);
std::vector<std::string> statesList(const Context& context);

}  // namespace voxmere::interpreter
