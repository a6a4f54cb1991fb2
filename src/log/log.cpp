#include "log/log.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <iterator>
#include <string>

#include "platform/files.h"

namespace voxmere::log {
namespace {

std::atomic<bool> verbose{false};
std::atomic<bool> toStandardOutput{true};
std::mutex mu;
std::FILE* file = nullptr;

}  // namespace

MaybeError Initialize(bool verboseFlag, const std::filesystem::path& directory) {
    verbose = verboseFlag;
    std::lock_guard lock(mu);
    if (file != nullptr) std::fclose(file);
    file = nullptr;
    // The start directory may be anybody's: a link or a second name planted at log.txt must not
    // lead the log into another file. The file is binary and unbuffered, so each line reaches it
    // whole and unchanged (no CR added on Windows).
    const std::filesystem::path path = directory / "log.txt";
    if (platform::MaybeFileFailure failure = platform::openEmptiedRegularFile(path, file)) {
        const std::u8string name = path.u8string();
        return makeError("Failed to open log file: {} {}: {}\n", failure->operation, std::string(name.begin(), name.end()),
                         failure->code.message());
    }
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
