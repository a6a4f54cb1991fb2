#pragma once
// The commands named by a BROWSER variable, the convention shared by terminal programs and
// xdg-open: a colon-separated list tried in order.

#include <string>
#include <string_view>
#include <vector>

namespace voxmere::input {

// One argument vector per non-empty entry of variable, split at spaces. An argument holding
// "%s" gets the target in its place ("%%" is a single '%'); an entry without "%s" gets the
// target appended as its last argument.
std::vector<std::vector<std::string>> browserCommands(std::string_view variable, std::string_view target);

}  // namespace voxmere::input
