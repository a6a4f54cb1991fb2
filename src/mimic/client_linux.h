#pragma once
// The client's side of the mimic endpoint on Linux, apart from finding the endpoint, so that its
// tests can hand it a socket of their own.

#include <string>

#include "error/error.h"
#include "messaging/channel.h"

namespace voxmere::mimic {

// Sends the request for the phrase on a connected socket and returns the program's one-line
// answer, waiting until the deadline. An answer that came before the request could be written
// counts: the program turns a client away with one at once (too many clients).
Result<std::string> converse(int fd, const std::string& phrase, messaging::Clock::time_point deadline);

}  // namespace voxmere::mimic
