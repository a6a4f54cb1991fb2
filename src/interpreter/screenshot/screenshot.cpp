#include "interpreter/screenshot/screenshot.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <utility>

#include "interpreter/screenshot/capture.h"
#include "log/log.h"

namespace voxmere::screenshot {
namespace {

void edgePixel(const std::uint8_t* const rows[3], std::uint8_t* out, int left, int centre, int right) {
    for (int c = 0; c < 3; ++c) {
        const int sum = rows[0][left + c] + rows[0][centre + c] + rows[0][right + c] + rows[1][left + c] +
                        rows[1][right + c] + rows[2][left + c] + rows[2][centre + c] + rows[2][right + c];
        const int value = 8 * rows[1][centre + c] - sum;
        out[centre + c] = static_cast<std::uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
    }
    out[centre + 3] = rows[1][centre + 3];
}

void detectEdgeRows(const Image& source, Image& edges, int firstRow, int endRow) {
    const int w = source.width;
    const int h = source.height;
    for (int y = firstRow; y < endRow; ++y) {
        const std::uint8_t* const rows[3] = {source.at(0, std::max(y - 1, 0)), source.at(0, y),
                                             source.at(0, std::min(y + 1, h - 1))};
        std::uint8_t* out = edges.at(0, y);
        // The first and last columns repeat themselves outwards; the rest need no clamping.
        edgePixel(rows, out, 0, 0, std::min(1, w - 1) * 4);
        for (int x = 1; x < w - 1; ++x) edgePixel(rows, out, (x - 1) * 4, x * 4, (x + 1) * 4);
        if (w > 1) edgePixel(rows, out, (w - 2) * 4, (w - 1) * 4, (w - 1) * 4);
    }
}

// Inserts into a sorted vector without duplicates.
void addToSet(std::vector<int>& set, int value) {
    const auto at = std::lower_bound(set.begin(), set.end(), value);
    if (at == set.end() || *at != value) set.insert(at, value);
}

bool contains(const std::vector<int>& set, int value) { return std::binary_search(set.begin(), set.end(), value); }

bool intersects(const std::vector<int>& a, const std::vector<int>& b) {
    if (a.empty() || b.empty() || a.back() < b.front() || b.back() < a.front()) return false;
    auto i = a.begin();
    auto j = b.begin();
    while (i != a.end() && j != b.end()) {
        if (*i < *j) {
            ++i;
        } else if (*j < *i) {
            ++j;
        } else {
            return true;
        }
    }
    return false;
}

}  // namespace

void detectEdges(const Image& source, Image& edges, unsigned threads) {
    edges.resize(source.width, source.height);
    if (source.width == 0 || source.height == 0) return;
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    threads = std::min<unsigned>(threads, static_cast<unsigned>(source.height));
    const int rowsPerThread = (source.height + static_cast<int>(threads) - 1) / static_cast<int>(threads);
    std::vector<std::thread> workers;
    for (unsigned t = 1; t < threads; ++t) {
        const int first = static_cast<int>(t) * rowsPerThread;
        const int end = std::min(source.height, first + rowsPerThread);
        if (first >= end) break;
        workers.emplace_back([&source, &edges, first, end] { detectEdgeRows(source, edges, first, end); });
    }
    detectEdgeRows(source, edges, 0, std::min(source.height, rowsPerThread));
    for (std::thread& worker : workers) worker.join();
}

Screenshot::Screenshot(Capture capture) : capture_(std::move(capture)) {
    if (!capture_) capture_ = capturePrimaryMonitor;
}

MaybeError Screenshot::captureScreenshot() {
    if (MaybeError error = capture_(picture_)) return makeError("could not get screenshot: {}", *error);
    detectEdges(picture_, rgb_);
    return std::nullopt;
}

MaybeError Screenshot::Analyze(std::vector<messaging::UiScreenLabel>& labels) {
    if (MaybeError error = captureScreenshot()) return makeError("failed to capture screenshot: {}", *error);
    reset();
    findPaths();
    mergePaths();
    labels = createLabels();
    return std::nullopt;
}

const std::vector<messaging::UiScreenLabel>& Screenshot::analyzeImage(const Image& picture) {
    detectEdges(picture, rgb_);
    reset();
    findPaths();
    mergePaths();
    return createLabels();
}

void Screenshot::reset() {
    labels_.clear();
    pathsToMerge_.clear();
    pathReplacements_.clear();
    const std::size_t size = static_cast<std::size_t>(rgb_.width) * static_cast<std::size_t>(rgb_.height);
    if (paths_.size() == size) {
        std::fill(paths_.begin(), paths_.end(), 0);
    } else {
        paths_.assign(size, 0);
    }
    pathCount_ = 0;
}

int Screenshot::gap() const { return static_cast<int>(std::lround(3.0 * Scaling)); }

void Screenshot::findPaths() {
    const int w = rgb_.width;
    const int h = rgb_.height;
    const int g = gap();
    int pathCount = 0;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* pixel = rgb_.at(0, y);
        std::int32_t* row = &paths_[static_cast<std::size_t>(y) * w];
        for (int x = 0; x < w; ++x, pixel += 4) {
            if (pixel[0] < 30 && pixel[1] < 30 && pixel[2] < 30) continue;
            int foundPath = 0;
            int lastMerged = 0;
            const auto look = [&](int n) {
                if (n <= 0) return;
                if (foundPath == 0) {
                    foundPath = n;
                    row[x] = n;
                } else if (n != foundPath && n != lastMerged) {
                    addToSet(pathsToMerge_[foundPath], n);
                    lastMerged = n;
                }
            };
            const int left = std::max(x - g, 0);
            const int right = std::min(x + g, w - 1);
            for (int scanY = std::max(y - g, 0); scanY < y; ++scanY) {
                const std::int32_t* scanRow = &paths_[static_cast<std::size_t>(scanY) * w];
                for (int scanX = left; scanX <= right; ++scanX) look(scanRow[scanX]);
            }
            for (int scanX = left; scanX < x; ++scanX) look(row[scanX]);
            if (foundPath == 0) row[x] = ++pathCount;
        }
    }
    pathCount_ = pathCount;
    log::Info("Interpreter: screenshot analysis initially found {} paths", pathCount);
}

void Screenshot::mergePaths() {
    log::Info("Interpreter: screenshot analysis initially found {} paths to merge", pathsToMerge_.size());
    std::vector<int> keys;
    std::vector<std::vector<int>*> sets;
    keys.reserve(pathsToMerge_.size());
    for (auto& [key, set] : pathsToMerge_) {
        keys.push_back(key);
        sets.push_back(&set);
    }
    int removeCount = 0;
    std::vector<std::size_t> matchingRows;
    std::vector<int> merged;
    for (std::size_t current = 0; current < keys.size(); ++current) {
        const int c = keys[current];
        std::vector<int>& setOfC = *sets[current];
        matchingRows.clear();
        for (std::size_t previous = 0; previous < current; ++previous) {
            const int p = keys[previous];
            if (p == 0) continue;
            const std::vector<int>& setOfP = *sets[previous];
            if (contains(setOfP, c) || contains(setOfC, p) || intersects(setOfP, setOfC)) {
                matchingRows.push_back(previous);
            }
        }
        for (std::size_t previous : matchingRows) {
            const std::vector<int>& setOfP = *sets[previous];
            merged.clear();
            std::set_union(setOfC.begin(), setOfC.end(), setOfP.begin(), setOfP.end(), std::back_inserter(merged));
            setOfC.swap(merged);
            addToSet(setOfC, keys[previous]);
            keys[previous] = 0;
            ++removeCount;
        }
    }
    log::Info("Interpreter: screenshot analysis merging of paths removed {} rows", removeCount);

    for (std::size_t i = 0; i < keys.size(); ++i) {
        const int k = keys[i];
        if (k == 0) continue;
        for (int n : *sets[i]) {
            if (n > 0 && n != k) pathReplacements_[n] = k;
        }
    }
    if (pathReplacements_.empty()) return;
    // A direct lookup table: replacements are applied once, never followed further.
    const int largest = std::max(pathCount_, pathReplacements_.rbegin()->first);
    std::vector<std::int32_t> replacement(static_cast<std::size_t>(largest) + 1, 0);
    for (const auto& [from, to] : pathReplacements_) {
        if (from >= 0 && static_cast<std::size_t>(from) < replacement.size()) replacement[from] = to;
    }
    for (std::int32_t& n : paths_) {
        if (n > 0 && static_cast<std::size_t>(n) < replacement.size() && replacement[n] != 0) n = replacement[n];
    }
}

const std::vector<messaging::UiScreenLabel>& Screenshot::createLabels() {
    // Equivalent to walking the anti-diagonals x + y outward and taking each path's first pixel
    // (the one with the largest x on its diagonal), but in memory order: each path's best pixel
    // is found in one pass, then the labels are sorted into diagonal order.
    const int w = rgb_.width;
    const int h = rgb_.height;
    int largest = 0;
    for (std::int32_t n : paths_) largest = std::max(largest, n);
    best_.assign(static_cast<std::size_t>(largest) + 1, Best{});
    for (int y = 0; y < h; ++y) {
        const std::int32_t* row = &paths_[static_cast<std::size_t>(y) * w];
        for (int x = 0; x < w; ++x) {
            const std::int32_t n = row[x];
            if (n <= 0) continue;
            Best& b = best_[n];
            const int d = x + y;
            if (b.d < 0 || d < b.d || (d == b.d && x > b.x)) b = Best{d, x, y};
        }
    }
    labels_.clear();
    order_.clear();
    for (const Best& b : best_) {
        if (b.d >= 0) order_.push_back(b);
    }
    std::sort(order_.begin(), order_.end(),
              [](const Best& a, const Best& b) { return a.d != b.d ? a.d < b.d : a.x > b.x; });
    for (const Best& b : order_) labels_.push_back({b.x, b.y});
    log::Info("Interpreter: screenshot analysis showing {} labels", order_.size());
    return labels_;
}

}  // namespace voxmere::screenshot
