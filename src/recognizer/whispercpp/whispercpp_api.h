#pragma once
// The program's binding to the native whisper.cpp wrapper: results become errors.

#include <span>
#include <string>

#include "error/error.h"

namespace voxmere::whispercpp {

MaybeError Load(const std::string& modelPath);
// The samples are handed over in place, not copied.
MaybeError SendData(std::span<const float> samples);
// The last transcript; empty when there was no single segment.
std::string GetTranscript();

}  // namespace voxmere::whispercpp
