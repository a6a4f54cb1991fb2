// The default data directory with PocketSphinx, heard through the virtual microphone: espeak-ng
// speaks commands of the default modes (with numbers and key names) in two voices at two
// speeds, the real program records and decodes them, and the history says what each became.
// Run under tests/support/with-pulseaudio and tests/support/with-xvfb.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <re2/re2.h>

namespace voxmere::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string read(const fs::path& path) {
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

int shell(const std::string& command) { return std::system(command.c_str()); }

// Commands that leave the program as it was: no mode, microphone or quit commands, so every
// utterance meets the same grammar.
const std::vector<std::string> phrases{
    "scroll down", "scroll up three", "mouse up", "mouse left two", "go down", "go right three",
    "tab key", "word left", "line end", "stop scrolling", "press escape", "press page down",
    "select all", "copy that", "capitals on",
};

// What became of the utterances, by the history lines.
struct Outcome {
    std::size_t right = 0, wrong = 0, unsure = 0;
};

TEST(SphinxCorpus, DefaultCommandsThroughTheMicrophone) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under with-xvfb)";
    const char* sink = std::getenv("VOXMERE_TEST_SINK");
    if (!sink) GTEST_SKIP() << "needs a virtual microphone (run under with-pulseaudio)";
    if (!fs::exists("/usr/share/pocketsphinx/model/en-us/en-us")) GTEST_SKIP() << "no installed model";

    const fs::path root = fs::temp_directory_path() / fmt::format("voxmere-sphinx-corpus-{}", getpid());
    fs::remove_all(root);
    const fs::path data = root / "data", start = root / "start", speech = root / "speech";
    fs::create_directories(start);
    fs::copy(VOXMERE_DATA_DIR, data, fs::copy_options::recursive);
    fs::create_directories(speech);
    // Synthetic speech averages well above this level; the silence of the sink is 0.
    std::string settings = read(data / "config" / "settings.yaml");
    // RE2, not std::regex: GCC 12 misreports std::regex when optimising.
    re2::RE2::Replace(&settings, "microphoneThreshold: \\d+", "microphoneThreshold: 300");
    std::ofstream(data / "config" / "settings.yaml") << settings;

    struct Utterance {
        std::string text;
        fs::path file;
    };
    std::vector<Utterance> corpus;
    for (const std::string voice : {"en-us", "en-gb"}) {
        for (int speed : {150, 190}) {
            for (const std::string& phrase : phrases) {
                const fs::path file = speech / fmt::format("{}.wav", corpus.size());
                ASSERT_EQ(shell(fmt::format("espeak-ng -v {} -s {} --stdout '{}' | sox -t wav - -r 16000 -c 1 -b 16 "
                                            "-e signed-integer {} pad 0.2 0.2",
                                            voice, speed, phrase, file.string())),
                          0);
                corpus.push_back({phrase, file});
            }
        }
    }

    const pid_t program = fork();
    if (program == 0) {
        if (chdir(start.c_str()) != 0) _exit(127);
        const std::string flag = fmt::format("--data_dir={}", data.string());
        execl(VOXMERE_PROGRAM, VOXMERE_PROGRAM, flag.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    auto logged = [&](const std::string& text) { return read(start / "log.txt").find(text) != std::string::npos; };
    auto waitFor = [&](const std::function<bool()>& condition, std::chrono::seconds limit) {
        // The condition is asked once per look: it may count what it has seen.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            if (condition()) return true;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(20ms);
        }
    };
    ASSERT_TRUE(waitFor([&] { return logged("Microphone: started stream") && logged(" Ready."); }, 60s))
        << read(start / "log.txt");

    // The log in order: each utterance the microphone completed, and each answer of the
    // recognizer, which gives one per utterance: a numbered history entry with the words it ran,
    // or a line that it was not sure, heard nothing or failed (an empty answer here). A slow
    // recognizer may answer an utterance only after the next one was played, so the answers are
    // matched to utterances by their order, never by when they came.
    const re2::RE2 event(R"re((Microphone: completing utterance)|WM_VOXMERE_APPEND_HISTORY: \n\d+\. Recognizer \(\d+ms\): "([^"]*)"|(Recognizer: not sure enough of|Recognizer: no results|Recognizer: ERROR decoding))re");
    struct Progress {
        std::size_t completed = 0;
        std::vector<std::string> answers;
    };
    auto progress = [&] {
        Progress now;
        const std::string log = read(start / "log.txt");
        re2::StringPiece rest(log);
        for (std::string completion, words, unsure; re2::RE2::FindAndConsume(&rest, event, &completion, &words, &unsure);) {
            if (!completion.empty()) {
                ++now.completed;
            } else {
                now.answers.push_back(words);
            }
        }
        return now;
    };

    Outcome outcome;
    Progress seen;
    for (const Utterance& utterance : corpus) {
        ASSERT_EQ(shell(fmt::format("paplay --device={} {}", sink, utterance.file.string())), 0);
        // This utterance is complete and the recognizer has answered everything completed so far.
        Progress now;
        waitFor(
            [&] {
                now = progress();
                return now.completed > seen.completed && now.answers.size() >= now.completed;
            },
            10s);
        // Its answers (more than one if a pause split it), or none if it was never heard.
        std::vector<std::string> ran;
        for (std::size_t index = seen.answers.size(); index < now.answers.size(); ++index) {
            if (!now.answers[index].empty()) ran.push_back(now.answers[index]);
        }
        seen = now;
        std::string heard;
        for (const std::string& words : ran) heard += (heard.empty() ? "" : " | ") + words;
        std::cout << fmt::format("{:20} -> {}\n", utterance.text, heard);
        if (ran.empty()) {
            ++outcome.unsure;
        } else if (ran.size() == 1 && ran.front() == utterance.text) {
            ++outcome.right;
        } else {
            ++outcome.wrong;
        }
    }
    kill(program, SIGTERM);
    int status = 0;
    waitpid(program, &status, 0);
    const double total = static_cast<double>(corpus.size());
    const double right = 100.0 * static_cast<double>(outcome.right) / total;
    const double wrong = 100.0 * static_cast<double>(outcome.wrong) / total;
    std::cout << fmt::format("{} utterances: {:.1f} % right, {:.1f} % wrong, {} unsure or unheard\n", corpus.size(),
                             right, wrong, outcome.unsure);
    // Set from the measured figures (README): a fall below the floor or a rise over the ceiling
    // means the engine, its grammar or its rejection got worse.
    EXPECT_GE(right, VOXMERE_SPHINX_RIGHT_FLOOR);
    EXPECT_LE(wrong, VOXMERE_SPHINX_WRONG_CEILING);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    fs::remove_all(root);
}

}  // namespace
}  // namespace voxmere::testing
