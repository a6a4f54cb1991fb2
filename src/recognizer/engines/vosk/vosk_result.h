#pragma once
// Reading Vosk's final-result JSON into alternatives.

#include <string>
#include <string_view>
#include <vector>

#include "recognizer/recognizer.h"

namespace voxmere::recognizer {

// One response per entry of "alternatives", in order, from its "confidence" and "text". Members
// that are missing or of another shape are skipped, so that what can be read is still used;
// text that is not JSON gives no alternatives.
std::vector<response> parseVoskFinalResult(std::string_view json);

// The text of a partial result ("partial"); empty when there is none.
std::string parseVoskPartialResult(std::string_view json);

}  // namespace voxmere::recognizer
