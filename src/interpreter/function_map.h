#pragma once
// The function table: every built-in function a mode file may call, by name. Each kind of
// function (keys, mouse, text, modes, guides, utilities) lives in a file of its own that adds
// its functions here.

#include <map>
#include <string>

#include "error/error.h"
#include "interpreter/context.h"
#include "settings/settings_data.h"

namespace voxmere::interpreter {

using function = MaybeError (*)(Context& context, const settings::Function& call);
using FunctionMap = std::map<std::string, function>;

// Filled once, on first use, and never changed afterwards.
const FunctionMap& functionMap();

void addKeyFunctions(FunctionMap& table);
void addMouseFunctions(FunctionMap& table);
void addTextFunctions(FunctionMap& table);
void addModeFunctions(FunctionMap& table);
void addGuideFunctions(FunctionMap& table);
void addUtilityFunctions(FunctionMap& table);

// One tick of auto scroll: a scroll with the arguments auto scroll was started with.
void scrollTick(Context& context);
// Lets go of every held key and the button and stops auto scroll.
void releaseAllHolds(Context& context);

}  // namespace voxmere::interpreter
