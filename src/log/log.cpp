#include "log/log.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <iterator>
#include <string>

namespace voxmere::log {
namespace {

std::atomic<bool> verbose{false};
std::atomic<bool> toStandardOutput{true};
std::mutex mu;
std::FILE* file = nullptr;

}  // namespace

MaybeError Initialize(bool verboseFlag) {
    verbose = verboseFlag;
    std::lock_guard lock(mu);
    if (file != nullptr) std::fclose(file);
    // "w+" creates or truncates, for reading and writing, with the permissions the user's umask
    // allows; "b" keeps the lines unchanged on Windows too, where text mode would add a CR.
    file = std::fopen("log.txt", "w+b");
    if (file == nullptr) {
        return makeError("Failed to open log file: open log.txt: {}\n", std::strerror(errno));
    }
    std::setvbuf(file, nullptr, _IONBF, 0);
    return std::nullopt;
}

void Terminate() {
    std::lock_guard lock(mu);
    if (file != nullptr) std::fclose(file);
    file = nullptr;
}

bool verboseEnabled() { return verbose.load(std::memory_order_relaxed); }

void setStandardOutput(bool enabled) { toStandardOutput = enabled; }

namespace {

// The line with its newline, written in one piece to each destination.
void writeWhole(std::string_view line) {
    std::string escaped;
    if (needsEscaping(line)) {
        escaped = escapeControls(line);
        line = escaped;
    }
    std::lock_guard lock(mu);
    if (toStandardOutput) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }
    if (file != nullptr) std::fwrite(line.data(), 1, line.size(), file);
}

}  // namespace

void writeFormatted(fmt::string_view format, fmt::format_args args) {
    fmt::memory_buffer line;
    fmt::vformat_to(std::back_inserter(line), format, args);
    line.push_back('\n');
    writeWhole({line.data(), line.size()});
}

}  // namespace voxmere::log
