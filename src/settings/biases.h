#pragma once
// Compiling the regular expressions that make the recognizer prefer alternatives holding the
// words of active commands.

#include <memory>
#include <string>

#include <re2/re2.h>

#include "error/error.h"

namespace voxmere::settings {

// Compiles a pattern case-sensitively as written; the error tells why it is not legal.
Result<std::shared_ptr<const re2::RE2>> compileExpression(const std::string& pattern);

// A mode bias matches its expression in any letter case.
std::string modeBiasPattern(const std::string& expression);

// A command's automatic bias matches its name literally, as whole words, in any letter case: a
// name such as "zap ( word" or "zap | word" means just those characters.
std::string commandBiasPattern(const std::string& name);

// The factor of a command's automatic bias; 0 (also a missing one) means the default.
double commandBiasFactor(double biasFactor);

}  // namespace voxmere::settings
