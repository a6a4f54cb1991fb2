#pragma once
// Creates the back end that the recognizer setting names.

#include <memory>
#include <string>

#include "recognizer/recognizer.h"

namespace voxmere::recognizer {

// Never null: a name without a back end in this build gives one whose task reports a fatal
// error and waits for the quit signal.
std::unique_ptr<Recognizer> NewRecognizer(const std::string& name);

}  // namespace voxmere::recognizer
