// The screen label analysis on generated desktop-like pictures, without the capture. The
// allocations counter shows that a repeated analysis of one size reuses all its storage.

#include <benchmark/benchmark.h>

#include <random>

#include "interpreter/screenshot/screenshot.h"
#include "log/log.h"
#include "support/allocation_counter.h"

namespace {

using voxmere::screenshot::Image;

// Paints an opaque rectangle clipped to the picture. The window drawing relies on the clipping: at
// scale 1, a window at x 1299 with width 1199 would end at 2498, far past 1920. An empty rectangle
// draws nothing.
void fill(Image& image, int x0, int y0, int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    for (int y = std::max(y0, 0); y < std::min(y0 + h, image.height); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x0 + w, image.width); ++x) {
            std::uint8_t* p = image.at(x, y);
            p[0] = r;
            p[1] = g;
            p[2] = b;
            p[3] = 255;
        }
    }
}

// A wallpaper gradient, a task bar, desktop icons, and overlapping windows with title bars,
// buttons and lines of "text" made of small glyph blocks. Seeded, so every run is the same.
Image desktop(int width, int height) {
    Image image;
    image.resize(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = image.at(x, y);
            p[0] = static_cast<std::uint8_t>(40 + 40 * y / height);
            p[1] = static_cast<std::uint8_t>(60 + 30 * x / width);
            p[2] = 120;
            p[3] = 255;
        }
    }
    std::mt19937 random(1234);
    // Integer division: 1920 gives 1 and 3840 gives 2. The loops below scale with it, so both
    // sizes draw the same random numbers and get the same layout, the larger one doubled. A width
    // below 1920 would give 0 and collapse the shapes.
    const int scale = width / 1920;
    fill(image, 0, height - 40 * scale, width, 40 * scale, 30, 30, 30);
    for (int i = 0; i < 12; ++i) {
        fill(image, 20 * scale, (20 + i * 80) * scale, 48 * scale, 48 * scale, static_cast<std::uint8_t>(random()),
             static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()));
    }
    for (int window = 0; window < 6; ++window) {
        const int w = static_cast<int>((500 + random() % 700) * scale);
        const int h = static_cast<int>((300 + random() % 500) * scale);
        const int x = static_cast<int>((100 + random() % 1200) * scale);
        const int y = static_cast<int>((20 + random() % 500) * scale);
        // The order matters: the white fill leaves only a one pixel outline of this grey one, and
        // a later window covers those under it.
        fill(image, x - 1, y - 1, w + 2, h + 2, 90, 90, 90);
        fill(image, x, y, w, h, 250, 250, 250);
        fill(image, x, y, w, 30 * scale, 60, 90, 160);
        for (int button = 0; button < 3; ++button) {
            fill(image, x + w - (button + 1) * 34 * scale, y + 6 * scale, 18 * scale, 18 * scale, 220, 220, 220);
        }
        for (int line = 0; line * 22 * scale + 50 * scale < h - 10 * scale; ++line) {
            int cursor = x + 12 * scale;
            const int baseline = y + 50 * scale + line * 22 * scale;
            while (cursor < x + w - 30 * scale) {
                const int word = static_cast<int>(2 + random() % 8);
                for (int letter = 0; letter < word && cursor < x + w - 30 * scale; ++letter) {
                    // A glyph 5 wide in a step of 8 leaves a gap of 3, which grows to 13 after a
                    // word. The shift of 0 to 2 pixels down is not scaled.
                    fill(image, cursor, baseline + static_cast<int>(random() % 3), 5 * scale,
                         static_cast<int>((8 + random() % 5) * scale), 20, 20, 20);
                    cursor += 8 * scale;
                }
                cursor += 10 * scale;
            }
        }
    }
    return image;
}

void analyse(benchmark::State& state, int width, int height) {
    const Image picture = desktop(width, height);
    // One object serves all passes; built inside the loop, it could not carry its buffers from one
    // analysis to the next.
    voxmere::screenshot::Screenshot screenshot;
    // The first analysis of a size makes the buffers.
    std::size_t labels = screenshot.analyzeImage(picture).size();
    long allocations = 0;
    for (auto _ : state) {
        // A new counter for each pass, read straight after the analysis, keeps the benchmark's own
        // work out of the sum.
        const voxmere::support::AllocationCounter counter;
        labels = screenshot.analyzeImage(picture).size();
        allocations += counter.count();
        benchmark::DoNotOptimize(labels);
    }
    state.counters["labels"] = static_cast<double>(labels);
    // Divided by the iterations, so the figure is allocations per analysis.
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

void BM_Analyze1920x1080(benchmark::State& state) { analyse(state, 1920, 1080); }
void BM_Analyze3840x2160(benchmark::State& state) { analyse(state, 3840, 2160); }

BENCHMARK(BM_Analyze1920x1080)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Analyze3840x2160)->Unit(benchmark::kMillisecond);

}  // namespace
