#pragma once
// What the whisper.cpp back end does with a transcript.

#include <string>

#include "messaging/bus.h"
#include "recognizer/recognizer.h"

namespace voxmere::recognizer {

// Trims the text; drops it when empty or an annotation such as "[BLANK_AUDIO]" or "(music)";
// otherwise selects it as the one alternative, with confidence 100.
void handleWhisperTranscript(messaging::Bus& bus, Selection& selection, const std::string& transcript);

}  // namespace voxmere::recognizer
