#pragma once
// The application log: one line per call to log.txt (in the starting directory, or the user's
// state folder for an installed program) and to standard output, written at once. Callers put their own prefix ("Microphone: ", "UI: ", ...) into the
// text; the log adds nothing.

#include <filesystem>
#include <utility>

#include <fmt/format.h>

#include "log/gofmt.h"
#include "error/error.h"

namespace voxmere::log {

// Stores the verbose flag and opens (creating or truncating) log.txt in the directory, by default
// the working directory.
MaybeError Initialize(bool verbose, const std::filesystem::path& directory = {});
// Closes the file; later lines go to standard output only.
void Terminate();

bool verboseEnabled();
// Whether lines also go to standard output (on by default); benchmarks switch it off, so that
// their figures do not depend on where standard output leads.
void setStandardOutput(bool enabled);
// Formats into a buffer on the stack (a heap one only for long lines), then writes the line.
void writeFormatted(fmt::string_view format, fmt::format_args args);

template <class... Args>
void Info(fmt::format_string<Args...> format, Args&&... args) {
    writeFormatted(format, fmt::make_format_args(args...));
}

// Formats nothing at all unless verbose logging is on.
template <class... Args>
void Verbose(fmt::format_string<Args...> format, Args&&... args) {
    if (!verboseEnabled()) return;
    writeFormatted(format, fmt::make_format_args(args...));
}

}  // namespace voxmere::log
