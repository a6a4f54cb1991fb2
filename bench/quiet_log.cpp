// Every benchmark keeps the program's log off standard output, where the results go: writing
// a million lines to a terminal or a pipe would be measured instead of the code.

#include "log/log.h"

namespace {

const bool quiet = [] {
    voxmere::log::setStandardOutput(false);
    return true;
}();

}  // namespace
