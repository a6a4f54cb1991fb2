#include "interpreter/screenshot/screenshot.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>

#include "log/log.h"

namespace voxmere::screenshot {
namespace {

std::uint8_t clampToByte(int value) { return static_cast<std::uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value)); }

void edgePixel(const std::uint8_t* const rows[3], std::uint8_t* out, int left, int centre, int right) {
    for (int c = 0; c < 3; ++c) {
        const int sum = rows[0][left + c] + rows[0][centre + c] + rows[0][right + c] + rows[1][left + c] +
                        rows[1][right + c] + rows[2][left + c] + rows[2][centre + c] + rows[2][right + c];
        out[centre + c] = clampToByte(8 * rows[1][centre + c] - sum);
    }
    out[centre + 3] = rows[1][centre + 3];
}

// The pixels between the first and the last, byte by byte so that the compiler can use vector
// instructions: 8 × a value minus its 8 neighbours is 9 × the value minus the 3 × 3 sum. The
// alpha bytes get the same sum here and are copied over afterwards.
void edgeInterior(const std::uint8_t* __restrict above, const std::uint8_t* __restrict row,
                  const std::uint8_t* __restrict below, std::uint8_t* __restrict out, std::ptrdiff_t lastPixel) {
    for (std::ptrdiff_t i = 4; i < lastPixel; ++i) {
        const int sum = above[i - 4] + above[i] + above[i + 4] + row[i - 4] + row[i] + row[i + 4] + below[i - 4] +
                        below[i] + below[i + 4];
        out[i] = clampToByte(9 * row[i] - sum);
    }
    for (std::ptrdiff_t i = 7; i < lastPixel; i += 4) out[i] = row[i];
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
        if (w > 2) edgeInterior(rows[0], rows[1], rows[2], out, static_cast<std::ptrdiff_t>(w - 1) * 4);
        if (w > 1) edgePixel(rows, out, (w - 2) * 4, (w - 1) * 4, (w - 1) * 4);
    }
}

bool isEdge(const std::uint8_t* pixel) { return pixel[0] >= 30 || pixel[1] >= 30 || pixel[2] >= 30; }

// The first edge pixel of the row at x or after it, or w. Two pixels at a time: each of their
// R, G and B bytes, cut to its low seven bits plus 98, reaches the top bit from 30 on; bytes of
// 128 or more have it already. Alpha is left out.
int nextEdge(const std::uint8_t* pixels, int x, int w) {
    static_assert(std::endian::native == std::endian::little, "the masks expect R, G, B, A in the low bytes");
    constexpr std::uint64_t lowBits = 0x007F7F7F007F7F7F;
    constexpr std::uint64_t plus98 = 0x0062626200626262;
    constexpr std::uint64_t topBits = 0x0080808000808080;
    for (; x + 2 <= w; x += 2) {
        std::uint64_t two;
        std::memcpy(&two, pixels + static_cast<std::ptrdiff_t>(x) * 4, sizeof two);
        if ((((two & lowBits) + plus98) | two) & topBits) break;
    }
    for (; x < w; ++x) {
        if (isEdge(pixels + static_cast<std::ptrdiff_t>(x) * 4)) return x;
    }
    return w;
}

// Most of the path grid is 0: blocks of it are skipped at once.
constexpr int kBlock = 8;

bool emptyBlock(const std::int32_t* entries) {
    std::int32_t any = 0;
    for (int i = 0; i < kBlock; ++i) any |= entries[i];
    return any == 0;
}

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

EdgeDetector::EdgeDetector(unsigned threads)
    : parts_(threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency())) {
    helpers_.reserve(parts_ - 1);
    for (unsigned part = 1; part < parts_; ++part) helpers_.emplace_back([this, part] { serve(part); });
}

EdgeDetector::~EdgeDetector() {
    {
        std::lock_guard lock(mu_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& helper : helpers_) helper.join();
}

void EdgeDetector::detect(const Image& source, Image& edges) {
    edges.resize(source.width, source.height);
    if (source.width == 0 || source.height == 0) return;
    {
        std::lock_guard lock(mu_);
        source_ = &source;
        edges_ = &edges;
        busy_ = parts_ - 1;
        ++round_;
    }
    wake_.notify_all();
    detectPart(0);
    std::unique_lock lock(mu_);
    finished_.wait(lock, [this] { return busy_ == 0; });
}

void EdgeDetector::serve(unsigned part) {
    std::uint64_t done = 0;
    std::unique_lock lock(mu_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || round_ != done; });
        if (stop_) return;
        done = round_;
        lock.unlock();
        detectPart(part);
        lock.lock();
        if (--busy_ == 0) finished_.notify_one();
    }
}

// Each part writes its own rows of the edge image; source_ and edges_ stay put until all are done.
void EdgeDetector::detectPart(unsigned part) {
    const int height = source_->height;
    const int parts = static_cast<int>(parts_);
    const int rowsPerPart = (height + parts - 1) / parts;
    const int first = std::min(height, static_cast<int>(part) * rowsPerPart);
    const int end = std::min(height, first + rowsPerPart);
    detectEdgeRows(*source_, *edges_, first, end);
}

void detectEdges(const Image& source, Image& edges, unsigned threads) { EdgeDetector(threads).detect(source, edges); }

const std::vector<std::pair<int, int>>& PathSets::sorted() {
    std::sort(pairs_.begin(), pairs_.end());
    pairs_.erase(std::unique(pairs_.begin(), pairs_.end()), pairs_.end());
    return pairs_;
}

PathSets& PathSets::operator=(const std::map<int, std::vector<int>>& sets) {
    pairs_.clear();
    for (const auto& [path, set] : sets) {
        for (int neighbour : set) pairs_.emplace_back(path, neighbour);
    }
    return *this;
}

Screenshot::Screenshot(Capture capture) : capture_(std::move(capture)) {
    if (!capture_) capture_ = [](Image) -> Result<Image> { return makeError("no screen capture is set up"); };
}

void Screenshot::detectEdges(const Image& picture) {
    if (!edgeDetector_) edgeDetector_ = std::make_unique<EdgeDetector>();
    edgeDetector_->detect(picture, rgb_);
}

MaybeError Screenshot::captureScreenshot() {
    Result<Image> captured = capture_(std::move(picture_));
    if (!captured) return makeError("could not get screenshot: {}", captured.error());
    picture_ = std::move(*captured);
    detectEdges(picture_);
    return std::nullopt;
}

Result<std::span<const messaging::UiScreenLabel>> Screenshot::Analyze() {
    if (MaybeError error = captureScreenshot()) return makeError("failed to capture screenshot: {}", *error);
    reset();
    findPaths();
    mergePaths();
    return std::span<const messaging::UiScreenLabel>(createLabels());
}

const std::vector<messaging::UiScreenLabel>& Screenshot::analyzeImage(const Image& picture) {
    detectEdges(picture);
    reset();
    findPaths();
    mergePaths();
    return createLabels();
}

void Screenshot::reset() {
    labels_.clear();
    pathsToMerge_.clear();
    replacements_.clear();
    const std::size_t size = static_cast<std::size_t>(rgb_.width) * static_cast<std::size_t>(rgb_.height);
    if (paths_.size() == size) {
        std::fill(paths_.begin(), paths_.end(), 0);
    } else {
        paths_.assign(size, 0);
    }
    pathCount_ = 0;
}

void Screenshot::setPathGrid(std::vector<std::int32_t> grid) {
    paths_ = std::move(grid);
    pathCount_ = 0;
    for (std::int32_t n : paths_) pathCount_ = std::max(pathCount_, static_cast<int>(n));
}

int Screenshot::gap() const { return static_cast<int>(std::lround(3.0 * Scaling)); }

void Screenshot::findPaths() {
    const int w = rgb_.width;
    const int h = rgb_.height;
    const int g = gap();
    int pathCount = 0;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* pixels = rgb_.at(0, y);
        std::int32_t* row = &paths_[static_cast<std::size_t>(y) * w];
        const int top = std::max(y - g, 0);
        // When the pixel before x was an edge pixel and every path around it, its own
        // included, was `uniform`, the neighbourhood of x differs from it only by the column
        // x + gap above: when that column holds no other path, x joins `uniform` as well.
        int uniformAt = -1;
        int uniform = 0;
        for (int x = nextEdge(pixels, 0, w); x < w; x = nextEdge(pixels, x + 1, w)) {
            if (x == uniformAt) {
                bool same = true;
                if (x + g < w) {
                    for (int scanY = top; scanY < y && same; ++scanY) {
                        const std::int32_t n = paths_[static_cast<std::size_t>(scanY) * w + (x + g)];
                        same = n == 0 || n == uniform;
                    }
                }
                if (same) {
                    row[x] = uniform;
                    uniformAt = x + 1;
                    continue;
                }
            }
            // The first path met in reading order becomes this pixel's; every other one met is
            // to be merged with it.
            int foundPath = 0;
            int lastMerged = 0;
            const auto look = [&](std::int32_t n) {
                if (n == 0 || n == foundPath) return;
                if (foundPath == 0) {
                    foundPath = n;
                } else if (n != lastMerged) {
                    pathsToMerge_.add(foundPath, n);
                    lastMerged = n;
                }
            };
            const int left = std::max(x - g, 0);
            const int right = std::min(x + g, w - 1);
            for (int scanY = top; scanY < y; ++scanY) {
                const std::int32_t* scanRow = &paths_[static_cast<std::size_t>(scanY) * w];
                for (int scanX = left; scanX <= right; ++scanX) look(scanRow[scanX]);
            }
            for (int scanX = left; scanX < x; ++scanX) look(row[scanX]);
            row[x] = foundPath != 0 ? foundPath : ++pathCount;
            uniformAt = lastMerged == 0 ? x + 1 : -1;
            uniform = row[x];
        }
    }
    pathCount_ = pathCount;
    log::Info("Interpreter: screenshot analysis initially found {} paths", pathCount);
}

// One row per path with a set, holding that set and the path itself: two rows are to be merged
// when the one's set holds the other's path, or the sets share a path, which is exactly when
// these extended sets meet.
void Screenshot::prepareRows(const std::vector<std::pair<int, int>>& pairs) {
    rowCount_ = 0;
    keys_.clear();
    for (auto run = pairs.begin(); run != pairs.end();) {
        const int key = run->first;
        const auto end = std::find_if(run, pairs.end(), [key](const auto& pair) { return pair.first != key; });
        if (rowSets_.size() == rowCount_) rowSets_.emplace_back();
        std::vector<int>& set = rowSets_[rowCount_++];
        set.clear();
        bool keyAdded = false;
        for (; run != end; ++run) {
            if (!keyAdded && key <= run->second) {
                if (key != run->second) set.push_back(key);
                keyAdded = true;
            }
            set.push_back(run->second);
        }
        if (!keyAdded) set.push_back(key);
        keys_.push_back(key);
    }
}

void Screenshot::mergePaths() {
    prepareRows(pathsToMerge_.sorted());
    log::Info("Interpreter: screenshot analysis initially found {} paths to merge", rowCount_);
    int removeCount = 0;
    for (std::size_t current = 0; current < rowCount_; ++current) {
        std::vector<int>& setOfC = rowSets_[current];
        matchingRows_.clear();
        for (std::size_t previous = 0; previous < current; ++previous) {
            if (keys_[previous] != 0 && intersects(rowSets_[previous], setOfC)) matchingRows_.push_back(previous);
        }
        for (std::size_t previous : matchingRows_) {
            const std::vector<int>& setOfP = rowSets_[previous];
            merged_.clear();
            std::set_union(setOfC.begin(), setOfC.end(), setOfP.begin(), setOfP.end(), std::back_inserter(merged_));
            setOfC.assign(merged_.begin(), merged_.end());
            keys_[previous] = 0;
            ++removeCount;
        }
    }
    log::Info("Interpreter: screenshot analysis merging of paths removed {} rows", removeCount);

    // Later rows win where two remaining sets hold the same path.
    int largest = pathCount_;
    for (std::size_t i = 0; i < rowCount_; ++i) {
        if (keys_[i] != 0 && !rowSets_[i].empty()) largest = std::max(largest, rowSets_[i].back());
    }
    pathCount_ = largest;
    replacements_.assign(static_cast<std::size_t>(largest) + 1, 0);
    bool any = false;
    for (std::size_t i = 0; i < rowCount_; ++i) {
        const int k = keys_[i];
        if (k == 0) continue;
        for (int n : rowSets_[i]) {
            if (n > 0 && n != k) {
                replacements_[n] = k;
                any = true;
            }
        }
    }
    if (!any) return;
    // Replacements are applied once, never followed further.
    const std::int32_t* replacement = replacements_.data();
    const std::size_t size = replacements_.size();
    const std::size_t entries = paths_.size();
    for (std::size_t i = 0; i < entries;) {
        if (i + kBlock <= entries && emptyBlock(&paths_[i])) {
            i += kBlock;
            continue;
        }
        for (const std::size_t end = std::min(i + kBlock, entries); i < end; ++i) {
            const std::int32_t n = paths_[i];
            if (n > 0 && static_cast<std::size_t>(n) < size && replacement[n] != 0) paths_[i] = replacement[n];
        }
    }
}

std::map<int, int> Screenshot::pathReplacements() const {
    std::map<int, int> replacements;
    for (std::size_t n = 0; n < replacements_.size(); ++n) {
        if (replacements_[n] != 0) replacements.emplace(static_cast<int>(n), replacements_[n]);
    }
    return replacements;
}

const std::vector<messaging::UiScreenLabel>& Screenshot::createLabels() {
    // Equivalent to walking the anti-diagonals x + y outward and taking each path's first pixel
    // (the one with the largest x on its diagonal), but in memory order: each path's best pixel
    // is found in one pass, then the labels are sorted into diagonal order. Rows are visited top
    // down, so of two pixels on one diagonal the one with the larger x is met first and kept;
    // within a row only the first pixel of a run of one path can be its best.
    const int w = rgb_.width;
    const int h = rgb_.height;
    best_.assign(static_cast<std::size_t>(pathCount_) + 1, Best{INT_MAX, 0, 0});
    for (int y = 0; y < h; ++y) {
        const std::int32_t* row = &paths_[static_cast<std::size_t>(y) * w];
        std::int32_t previous = 0;
        for (int x = 0; x < w;) {
            if (x + kBlock <= w && emptyBlock(row + x)) {
                previous = 0;
                x += kBlock;
                continue;
            }
            for (const int end = std::min(x + kBlock, w); x < end; ++x) {
                const std::int32_t n = row[x];
                if (n == previous) continue;
                previous = n;
                if (n <= 0) continue;
                Best& b = best_[n];
                if (x + y < b.d) b = Best{x + y, x, y};
            }
        }
    }
    labels_.clear();
    order_.clear();
    for (const Best& b : best_) {
        if (b.d != INT_MAX) order_.push_back(b);
    }
    std::sort(order_.begin(), order_.end(),
              [](const Best& a, const Best& b) { return a.d != b.d ? a.d < b.d : a.x > b.x; });
    for (const Best& b : order_) labels_.push_back({b.x, b.y});
    log::Info("Interpreter: screenshot analysis showing {} labels", order_.size());
    return labels_;
}

}  // namespace voxmere::screenshot
