#pragma once
// Handles to the records inside a loaded mode. They share the mode's ownership, so the mode
// lives on for as long as any command or bias taken from it is still held, whatever later loads
// do.

#include <cstddef>
#include <memory>

#include "settings/settings_data.h"

namespace voxmere::settings {

using CommandPtr = std::shared_ptr<const Command>;
using BiasPtr = std::shared_ptr<const RecognitionBias>;

inline CommandPtr commandOf(const ModePtr& mode, std::size_t index) {
    return CommandPtr(mode, &mode->Commands.at(index));
}

inline BiasPtr biasOf(const ModePtr& mode, std::size_t index) { return BiasPtr(mode, &mode->Biases.at(index)); }

// The automatic bias of a command, kept alive by the command's mode.
inline BiasPtr commandBiasOf(const CommandPtr& command) { return BiasPtr(command, &command->Bias); }

}  // namespace voxmere::settings
