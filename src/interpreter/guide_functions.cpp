// The mouse-guide functions arrive with the guide windows; until then a mode file that names
// them gets a bad-input line instead of a crash.

#include "interpreter/interpreter.h"

namespace voxmere::interpreter {

MaybeError Interpreter::fnOpenMouseGuide(const settings::Function&) { return Error("function not available yet"); }
MaybeError Interpreter::fnUpdateMouseGuide(const settings::Function&) { return Error("function not available yet"); }
MaybeError Interpreter::fnCloseMouseGuide(const settings::Function&) { return Error("function not available yet"); }

}  // namespace voxmere::interpreter
