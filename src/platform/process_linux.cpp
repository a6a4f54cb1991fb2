#include "platform/process.h"

namespace voxmere::platform {

ProcessSetup::ProcessSetup(int argc, char** argv) : arguments_(argv, argv + argc) {
    // Pointers are taken once arguments_ is complete, as growing it could move the strings they
    // point into.
    for (std::string& argument : arguments_) pointers_.push_back(argument.data());
    pointers_.push_back(nullptr);
}

ProcessSetup::~ProcessSetup() = default;

}  // namespace voxmere::platform
