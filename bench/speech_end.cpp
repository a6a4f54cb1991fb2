// End of speech to action through the whole program: espeak-ng speech played in real time into
// the virtual microphone, the real program with a copy of the default data directory, and a window
// of the harness's own that has the keyboard focus and timestamps the first key the command
// sends. Prints the p50 and p90 per kind of command with endUtteranceOnCommand on and off.
// Run by scripts/bench-speech-end (which starts the sound server and the display).
//
// Usage: bench_speech_end [repeats] [noise]   noise: steady hiss below the threshold between words

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int sampleRate = 16000;
constexpr int chunk = 160;  // 10 ms
constexpr int threshold = 300;

std::string read(const fs::path& path) {
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

int shell(const std::string& command) { return std::system(command.c_str()); }

std::vector<std::int16_t> speak(const std::string& phrase, const fs::path& file) {
    if (shell(fmt::format("espeak-ng -v en-us --stdout '{}' | sox -t wav - -t raw -r 16000 -c 1 -b 16 "
                          "-e signed-integer -L {}",
                          phrase, file.string())) != 0) {
        std::fprintf(stderr, "espeak-ng or sox failed\n");
        std::exit(1);
    }
    const std::string bytes = read(file);
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                               (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    return samples;
}

// The end of the last 10 ms that a listener would call speech (mean level at a tenth of the
// program's threshold).
std::size_t speechEnd(const std::vector<std::int16_t>& samples) {
    std::size_t end = 0;
    for (std::size_t at = 0; at + chunk <= samples.size(); at += chunk) {
        double sum = 0;
        for (std::size_t i = at; i < at + chunk; ++i) sum += std::abs(static_cast<int>(samples[i]));
        if (sum / chunk >= threshold / 10.0) end = at + chunk;
    }
    return end;
}

class FocusWindow {
public:
    FocusWindow() {
        display_ = XOpenDisplay(nullptr);
        if (!display_) return;
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 100, 800, 600, 0, 0, 0);
        XSelectInput(display_, window_, KeyPressMask | StructureNotifyMask);
        XMapRaised(display_, window_);
        XEvent event;
        do XNextEvent(display_, &event);
        while (event.type != MapNotify);
        focus();
    }
    ~FocusWindow() {
        if (display_) XCloseDisplay(display_);
    }
    bool ready() const { return display_ != nullptr; }
    void focus() {
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
        XSync(display_, False);
    }
    // Waits until the deadline for a key press; true when one came.
    bool keyBefore(Clock::time_point deadline) {
        for (;;) {
            while (XPending(display_)) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == KeyPress) return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return false;
            pollfd descriptor{.fd = ConnectionNumber(display_), .events = POLLIN, .revents = 0};
            poll(&descriptor, 1, static_cast<int>(std::min<long long>(left, 1)));
        }
    }
    void drain() {
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
        }
    }

private:
    Display* display_ = nullptr;
    Window window_ = 0;
};

// Plays audio in real time: 10 ms pieces to pacat, paced by the clock.
class Player {
public:
    explicit Player(const std::string& sink)
        : pipe_(popen(fmt::format("pacat --playback --raw --format=s16le --rate=16000 --channels=1 "
                                  "--latency-msec=10 --device={}",
                                  sink)
                          .c_str(),
                      "w")) {}
    ~Player() {
        if (pipe_) pclose(pipe_);
    }
    // Plays samples, then background for the given time, while the window waits for a key;
    // answers the milliseconds from the end of speech to the key, or a negative number.
    double play(const std::vector<std::int16_t>& samples, std::size_t end, FocusWindow& window, bool noise,
                std::chrono::milliseconds after) {
        std::vector<std::int16_t> audio = samples;
        audio.resize(samples.size() + static_cast<std::size_t>(after.count()) * sampleRate / 1000, 0);
        if (noise) {
            // Hiss at about half the threshold: quiet to the program, never silent.
            std::normal_distribution<double> hiss(0, threshold * 0.6);
            for (auto& sample : audio) {
                sample = static_cast<std::int16_t>(std::clamp(sample + hiss(random_), -32768.0, 32767.0));
            }
        }
        auto next = Clock::now();
        Clock::time_point spoken{};
        for (std::size_t at = 0; at < audio.size(); at += chunk) {
            const std::size_t count = std::min<std::size_t>(chunk, audio.size() - at);
            std::fwrite(audio.data() + at, 2, count, pipe_);
            std::fflush(pipe_);
            if (at < end && at + count >= end) spoken = Clock::now();
            next += 10ms;
            if (spoken != Clock::time_point{} && window.keyBefore(next)) {
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - spoken).count();
                // Let the rest of the gap pass so the next utterance starts clean.
                std::this_thread::sleep_until(
                    next + std::chrono::milliseconds(static_cast<long long>((audio.size() - at) / 16)));
                return ms;
            }
            std::this_thread::sleep_until(next);
        }
        return -1;
    }

private:
    std::FILE* pipe_;
    std::mt19937 random_{7};
};

double percentile(std::vector<double> values, double share) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5)];
}

}  // namespace

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::atoi(argv[1]) : 10;
    const bool noise = argc > 2 && std::string(argv[2]) == "noise";
    const char* sink = std::getenv("VOXMERE_TEST_SINK");
    if (!sink || !std::getenv("DISPLAY")) {
        std::fprintf(stderr, "run under tests/support/with-pulseaudio and tests/support/with-xvfb\n");
        return 2;
    }
    const fs::path root = fs::temp_directory_path() / fmt::format("voxmere-speech-end-{}", getpid());
    fs::create_directories(root / "speech");

    struct Kind {
        const char* name;
        std::vector<std::string> phrases;
    };
    // Key commands of the default data: the harness sees their first key.
    const std::vector<Kind> kinds{
        {"argument-free", {"select all", "copy that", "line end", "word left"}},
        {"with arguments", {"go down", "tab key", "go right three"}},
    };
    std::vector<std::vector<std::vector<std::int16_t>>> speech;
    for (const Kind& kind : kinds) {
        speech.emplace_back();
        for (const std::string& phrase : kind.phrases) {
            std::string name = phrase;
            std::replace(name.begin(), name.end(), ' ', '-');
            speech.back().push_back(speak(phrase, root / "speech" / (name + ".raw")));
        }
    }

    FocusWindow window;
    if (!window.ready()) {
        std::fprintf(stderr, "cannot open the display\n");
        return 2;
    }
    Player player(sink);
    for (const bool early : {false, true}) {
        const fs::path data = root / fmt::format("data-{}", early), start = root / fmt::format("start-{}", early);
        fs::create_directories(start);
        fs::copy(VOXMERE_DATA_DIR, data, fs::copy_options::recursive);
        std::string settings = read(data / "config" / "settings.yaml");
        const auto replace = [&](const std::string& from, const std::string& to) {
            const auto at = settings.find(from);
            if (at != std::string::npos) settings.replace(at, from.size(), to);
        };
        replace("microphoneThreshold: 1000", fmt::format("microphoneThreshold: {}", threshold));
        replace("endUtteranceOnCommand: true", fmt::format("endUtteranceOnCommand: {}", early));
        std::ofstream(data / "config" / "settings.yaml") << settings;

        const pid_t program = fork();
        if (program == 0) {
            if (chdir(start.c_str()) != 0) _exit(127);
            // The program's log stays in its log file: the figures must not depend on a terminal.
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            const std::string flag = fmt::format("--data_dir={}", data.string());
            execl(VOXMERE_PROGRAM, VOXMERE_PROGRAM, flag.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        const auto deadline = Clock::now() + 60s;
        while (read(start / "log.txt").find(" Ready.") == std::string::npos ||
               read(start / "log.txt").find("Microphone: started stream") == std::string::npos) {
            if (Clock::now() > deadline) {
                std::fprintf(stderr, "the program did not get ready\n");
                kill(program, SIGTERM);
                return 1;
            }
            std::this_thread::sleep_for(20ms);
        }
        std::this_thread::sleep_for(1s);
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            std::vector<double> figures;
            int missed = 0;
            for (int r = 0; r < repeats; ++r) {
                for (std::size_t p = 0; p < kinds[k].phrases.size(); ++p) {
                    window.focus();
                    window.drain();
                    const auto& samples = speech[k][p];
                    const double ms = player.play(samples, speechEnd(samples), window, noise, 1500ms);
                    if (ms < 0) ++missed;
                    else figures.push_back(ms);
                }
            }
            std::printf("endUtteranceOnCommand %-5s %-15s %s: p50 %4.0f ms  p90 %4.0f ms  (%zu heard, %d without a key)\n",
                        early ? "true" : "false", kinds[k].name, noise ? "noise" : "quiet", percentile(figures, 0.5),
                        percentile(figures, 0.9), figures.size(), missed);
            std::fflush(stdout);
        }
        kill(program, SIGTERM);
        int status = 0;
        waitpid(program, &status, 0);
        // What the history shows, for a look at the commands as they were heard.
        const std::string log = read(start / "log.txt");
        std::ofstream(fs::path(fmt::format("speech-end-{}-{}.log", early ? "on" : "off", noise ? "noise" : "quiet")))
            << log;
    }
    fs::remove_all(root);
    return 0;
}
