// The whole program's start, quit and idle cost, measured from outside as a user feels them:
// from starting the process to its "Ready" log line and to the microphone listening, from
// SIGTERM to the process's exit, and the processor time and wake-ups of the program listening to
// silence, beside those of the same capture stream alone, with nothing else in the process (the
// floor the sound library sets). Run under tests/support/with-pulseaudio and
// tests/support/with-xvfb (bench/lifecycle does both). Each configuration runs in a copy of the
// data directory of its own; the program's standard output comes here through a pipe and is read
// line by line, never printed.
//
// bench_lifecycle --program P --data DIR [--vosk-model DIR] [--runs N] [--idle-seconds S]

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "microphone/audio_source.h"
#include "microphone/segmenter.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Processor time and context switches (each one a wake-up or a preemption) of the process so
// far: `ticks` from the process's own count (clock ticks, with the threads that have ended),
// `runtime` summed over its running threads in nanoseconds (fine enough for an idle program that
// runs a few milliseconds a second).
struct Usage {
    long ticks = 0;
    long long runtime = 0;
    long switches = 0;
};

Usage usageOf(pid_t pid) {
    Usage usage;
    std::ifstream stat(fmt::format("/proc/{}/stat", pid));
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command name, which may hold spaces, start after its ')'.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14 || index == 15) usage.ticks += std::stol(field);
    }
    for (const auto& task : fs::directory_iterator(fmt::format("/proc/{}/task", pid))) {
        long long runtime = 0;
        if (std::ifstream(task.path() / "schedstat") >> runtime) usage.runtime += runtime;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            const auto colon = line.find(':');
            if (colon == std::string::npos) continue;
            const auto name = line.substr(0, colon);
            if (name == "voluntary_ctxt_switches" || name == "nonvoluntary_ctxt_switches") {
                usage.switches += std::stol(line.substr(colon + 1));
            }
        }
    }
    return usage;
}

// The lines that mark the stages of a start, in order: the libraries loaded and main running,
// the settings read, the toolbar up, every service started, the microphone listening.
constexpr std::array<const char*, 5> milestones{"Voxmere Voice version", "Starting the user interface",
                                                "UI: user interface successfully initialized", "Ready",
                                                "Microphone: started stream"};

// One run of the program, its standard output read by a thread that stamps each line.
class RunningProgram {
public:
    RunningProgram(const fs::path& program, const fs::path& data, const fs::path& start) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        started_ = Clock::now();
        pid_ = fork();
        if (pid_ == 0) {
            dup2(ends[1], STDOUT_FILENO);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDERR_FILENO);
            if (chdir(start.c_str()) != 0) _exit(127);
            const std::string flag = "--data_dir=" + data.string();
            execl(program.c_str(), program.c_str(), flag.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ends[1]);
        reader_ = std::thread([this, in = ends[0], pid = pid_] { readLines(in, pid); });
    }
    ~RunningProgram() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        reader_.join();
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // Milliseconds from the start to the first line that begins with the text, once it came
    // within the limit.
    std::optional<double> waitForLine(const std::string& text, std::chrono::seconds limit = 60s) {
        std::unique_lock lock(mu_);
        std::optional<double> found;
        changed_.wait_for(lock, limit, [&] {
            for (const auto& [line, at] : lines_) {
                if (line.rfind(text, 0) == 0) {
                    found = millisecondsBetween(started_, at);
                    return true;
                }
            }
            return closed_;
        });
        return found;
    }

    // Milliseconds from SIGTERM to the end of the process.
    double terminate() {
        const auto sent = Clock::now();
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        const auto ended = Clock::now();
        pid_ = -1;
        return millisecondsBetween(sent, ended);
    }

    pid_t pid() const { return pid_; }

    // Processor time (milliseconds, all threads) the program had used when it wrote the first
    // line that begins with the milestone's text: what its start costs whatever else the
    // machine is doing.
    std::optional<double> processorTimeAt(std::size_t milestone) {
        std::lock_guard lock(mu_);
        if (!milestoneTicks_[milestone]) return std::nullopt;
        return 1000.0 * static_cast<double>(*milestoneTicks_[milestone]) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }

private:
    void readLines(int in, pid_t pid) {
        std::string pending;
        char chunk[4096];
        for (;;) {
            const ssize_t got = read(in, chunk, sizeof chunk);
            if (got <= 0) break;
            const auto at = Clock::now();
            pending.append(chunk, static_cast<std::size_t>(got));
            std::lock_guard lock(mu_);
            for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
                for (std::size_t index = 0; index < milestones.size(); ++index) {
                    if (!milestoneTicks_[index] && pending.rfind(milestones[index], 0) == 0) {
                        milestoneTicks_[index] = usageOf(pid).ticks;
                    }
                }
                lines_.emplace_back(pending.substr(0, end), at);
                pending.erase(0, end + 1);
            }
            changed_.notify_all();
        }
        close(in);
        std::lock_guard lock(mu_);
        closed_ = true;
        changed_.notify_all();
    }

    Clock::time_point started_;
    pid_t pid_ = -1;
    std::mutex mu_;
    std::condition_variable changed_;
    std::vector<std::pair<std::string, Clock::time_point>> lines_;
    bool closed_ = false;
    std::array<std::optional<long>, milestones.size()> milestoneTicks_;
    std::thread reader_;
};

struct Summary {
    double median = 0, low = 0, high = 0;
};

Summary summarize(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    const double median =
        values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    return {median, values.front(), values.back()};
}

struct Configuration {
    std::string name;
    fs::path voskModel;  // empty: the settings as shipped
};

// Processor time and wake-ups a second between two readings `seconds` apart.
void printIdle(const std::string& name, const Usage& before, const Usage& after, double seconds) {
    fmt::print("{:<32} {:>8.2f} % of a core, {:.0f} wake-ups a second ({:.0f} s, microphone on, silence)\n",
               name + " idle", 100.0 * static_cast<double>(after.runtime - before.runtime) / 1e9 / seconds,
               static_cast<double>(after.switches - before.switches) / seconds, seconds);
}

// The program's capture stream read buffer by buffer in this process, and nothing else.
void measureCaptureAlone(int idleSeconds) {
    using voxmere::microphone::bufferLength;
    const auto source = voxmere::microphone::makePortAudioSource(bufferLength);
    if (const auto error = source->open()) throw std::runtime_error("capture alone: open: " + error->message());
    if (const auto error = source->start()) throw std::runtime_error("capture alone: start: " + error->message());
    std::vector<std::int16_t> buffer(static_cast<std::size_t>(bufferLength));
    const auto readFor = [&](std::chrono::seconds duration) {
        for (const auto until = Clock::now() + duration; Clock::now() < until;) {
            if (const auto error = source->read(buffer)) throw std::runtime_error("capture alone: read: " + error->message());
        }
    };
    readFor(2s);
    const Usage before = usageOf(getpid());
    const auto from = Clock::now();
    readFor(std::chrono::seconds(idleSeconds));
    printIdle("capture alone", before, usageOf(getpid()), millisecondsBetween(from, Clock::now()) / 1000);
    source->close();
}

struct Options {
    fs::path program, data, voskModel;
    int runs = 10;
    int idleSeconds = 20;
};

void runConfiguration(const Options& options, const Configuration& configuration, bool measureIdle) {
    char pattern[] = "/tmp/voxmere-lifecycle-XXXXXX";
    const fs::path root = mkdtemp(pattern);
    const fs::path data = root / "data", start = root / "start";
    fs::copy(options.data, data, fs::copy_options::recursive);
    fs::create_directories(start);
    if (!configuration.voskModel.empty()) {
        // The shipped model's folder is where the shipped settings look for it.
        const fs::path model = data / "models" / "vosk-model-small-en-us-0.15";
        fs::create_directories(model.parent_path());
        fs::copy(configuration.voskModel, model, fs::copy_options::recursive);
        const fs::path file = data / "config" / "settings.yaml";
        std::stringstream text;
        text << std::ifstream(file).rdbuf();
        std::string settings = text.str();
        const std::string chosen = "recognizer: pocketsphinx\n";
        const auto at = settings.find(chosen);
        if (at == std::string::npos) throw std::runtime_error("the settings choose no pocketsphinx recognizer");
        settings.replace(at, chosen.size(), "recognizer: vosk\n");
        std::ofstream(file, std::ios::trunc) << settings;
    }

    std::array<std::vector<double>, milestones.size()> wall, processor;
    std::vector<double> quit;
    // One run first that is not counted: it writes the files a first start writes and warms the
    // caches, as every later start of an installed program finds them.
    for (int run = 0; run <= options.runs; ++run) {
        RunningProgram program(options.program, data, start);
        std::array<std::optional<double>, milestones.size()> reached;
        for (std::size_t index = 0; index < milestones.size(); ++index) {
            reached[index] = program.waitForLine(milestones[index]);
        }
        if (!reached.back()) {
            // Thrown, so that the program is ended on the way out.
            std::stringstream log;
            log << std::ifstream(start / "log.txt").rdbuf();
            throw std::runtime_error(
                fmt::format("{}: the program did not start listening; its log:\n{}", configuration.name, log.str()));
        }
        // Settled: the first buffers have arrived and every service waits.
        std::this_thread::sleep_for(500ms);
        if (measureIdle && run == options.runs) {
            std::this_thread::sleep_for(2s);
            const Usage before = usageOf(program.pid());
            const auto from = Clock::now();
            std::this_thread::sleep_for(std::chrono::seconds(options.idleSeconds));
            printIdle(configuration.name, before, usageOf(program.pid()), millisecondsBetween(from, Clock::now()) / 1000);
        }
        const double quitMilliseconds = program.terminate();
        if (run == 0) continue;
        for (std::size_t index = 0; index < milestones.size(); ++index) {
            wall[index].push_back(reached[index].value_or(0));
            processor[index].push_back(program.processorTimeAt(index).value_or(0));
        }
        quit.push_back(quitMilliseconds);
    }
    const auto print = [&](const std::string& label, const std::vector<double>& values) {
        const Summary summary = summarize(values);
        fmt::print("{:<32} {:>8.1f} ms p50 (min {:.1f}, max {:.1f}, {} runs) {}\n", configuration.name,
                   summary.median, summary.low, summary.high, values.size(), label);
    };
    for (std::size_t index = 0; index < milestones.size(); ++index) {
        print(fmt::format("start -> \"{}\"", milestones[index]), wall[index]);
        print(fmt::format("  processor time to \"{}\"", milestones[index]), processor[index]);
    }
    print("SIGTERM -> exit", quit);
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

Options parse(int argc, char** argv) {
    Options options;
    for (int index = 1; index + 1 < argc; index += 2) {
        const std::string flag = argv[index], value = argv[index + 1];
        // Absolute: the program starts in a directory of its own.
        if (flag == "--program") options.program = std::filesystem::absolute(value);
        else if (flag == "--data") options.data = std::filesystem::absolute(value);
        else if (flag == "--vosk-model") options.voskModel = std::filesystem::absolute(value);
        else if (flag == "--runs") options.runs = std::stoi(value);
        else if (flag == "--idle-seconds") options.idleSeconds = std::stoi(value);
        else throw std::runtime_error("unknown flag " + flag);
    }
    if (options.program.empty() || options.data.empty()) {
        throw std::runtime_error("usage: bench_lifecycle --program P --data DIR [--vosk-model DIR] [--runs N] "
                                 "[--idle-seconds S]");
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) try {
    const Options options = parse(argc, argv);
    measureCaptureAlone(options.idleSeconds);
    runConfiguration(options, {"pocketsphinx (default data)", ""}, true);
    if (!options.voskModel.empty()) {
        // A model that loads in milliseconds: what is left is the program's own start.
        runConfiguration(options, {"tiny model (no model load)", options.voskModel}, false);
    }
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 2;
}
