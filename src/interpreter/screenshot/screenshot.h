#pragma once
// Finds the places worth pointing at on the screen: the primary monitor's picture becomes an
// edge image, nearby edge pixels are grouped into paths, touching paths are merged, and every
// path gets one label at its top-left-most pixel, numbered outward from the top-left corner.
//
// A repeated analysis of a screen of the same size allocates nothing: the grid, the merge sets
// and every working buffer keep their storage, and the edge detection's threads stay alive.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "interpreter/screenshot/image.h"
#include "error/error.h"
#include "messaging/requests.h"

namespace voxmere::screenshot {

// The edge image: for each of R, G, B, 8 × the pixel minus its 8 neighbours (edges repeated
// outwards), clamped to 0..255; alpha copied. Rows are split among `threads` threads (0 = one
// per processor), which live as long as the detector.
class EdgeDetector {
public:
    explicit EdgeDetector(unsigned threads = 0);
    ~EdgeDetector();
    EdgeDetector(const EdgeDetector&) = delete;
    EdgeDetector& operator=(const EdgeDetector&) = delete;

    void detect(const Image& source, Image& edges);

private:
    void serve(unsigned part);
    void detectPart(unsigned part);

    unsigned parts_;
    std::mutex mu_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    const Image* source_ = nullptr;
    Image* edges_ = nullptr;
    std::uint64_t round_ = 0;
    unsigned busy_ = 0;
    bool stop_ = false;
    std::vector<std::thread> helpers_;
};

// A detection with threads of its own.
void detectEdges(const Image& source, Image& edges, unsigned threads = 0);

// For each path, the paths met next to it that are to be merged with it: a map from a path
// number to a set of path numbers, held as a flat list of pairs so that its storage is reused.
class PathSets {
public:
    void clear() { pairs_.clear(); }
    void add(int path, int neighbour) {
        // Neighbouring pixels mostly meet the same pair again.
        if (pairs_.empty() || pairs_.back() != std::pair{path, neighbour}) pairs_.emplace_back(path, neighbour);
    }
    bool empty() const { return pairs_.empty(); }
    // Sorts the pairs and drops repeats: then each path's set is one run of pairs.
    const std::vector<std::pair<int, int>>& sorted();
    // Replaces the sets, for tests.
    PathSets& operator=(const std::map<int, std::vector<int>>& sets);

private:
    std::vector<std::pair<int, int>> pairs_;
};

class Screenshot {
public:
    // Takes the previous picture, whose storage it may reuse.
    using Capture = std::function<Result<Image>(Image)>;

    // Display scaling of the primary monitor, 1.0 = 96 DPI.
    double Scaling = 1.0;

    // capture is usually capturePrimaryMonitor (capture.h, a library of its own); without one,
    // only analyzeImage works and Analyze reports that nothing can capture the screen.
    explicit Screenshot(Capture capture = {});

    // Captures the screen and analyses it: the labels, valid until the next analysis. On failure
    // the previous results stay.
    [[nodiscard]] Result<std::span<const messaging::UiScreenLabel>> Analyze();

    // The analysis of an already captured picture (edge detection included).
    const std::vector<messaging::UiScreenLabel>& analyzeImage(const Image& picture);

    // Steps of the analysis, public for tests: they work on the stored edge image.
    void setEdgeImage(Image edges) { rgb_ = std::move(edges); }
    void reset();
    void findPaths();
    void mergePaths();
    const std::vector<messaging::UiScreenLabel>& createLabels();

    int gap() const;
    int pathAt(int x, int y) const { return paths_[static_cast<std::size_t>(y) * rgb_.width + x]; }
    const PathSets& pathsToMerge() const { return pathsToMerge_; }
    PathSets& mutablePathsToMerge() { return pathsToMerge_; }
    // The replacements of the last merge, as a map (built on each call).
    std::map<int, int> pathReplacements() const;
    const std::vector<messaging::UiScreenLabel>& labels() const { return labels_; }
    // The storage of the path grid, to check that it is reused.
    const std::int32_t* pathGridData() const { return paths_.data(); }
    void setPathGrid(std::vector<std::int32_t> grid);

private:
    [[nodiscard]] MaybeError captureScreenshot();
    void detectEdges(const Image& picture);
    void prepareRows(const std::vector<std::pair<int, int>>& pairs);

    Capture capture_;
    std::unique_ptr<EdgeDetector> edgeDetector_;
    Image picture_;
    Image rgb_;
    // One entry per pixel, row by row; 0 = no path.
    std::vector<std::int32_t> paths_;
    // No path number in the grid is larger.
    int pathCount_ = 0;
    PathSets pathsToMerge_;
    // Indexed by path number: the number that replaces it, or 0.
    std::vector<std::int32_t> replacements_;
    std::vector<messaging::UiScreenLabel> labels_;

    // The merge's rows: the key of each (0 once merged away) and its set with the key itself
    // added, sorted. Rows beyond rowCount_ only keep their storage for the next analysis.
    std::vector<int> keys_;
    std::vector<std::vector<int>> rowSets_;
    std::size_t rowCount_ = 0;
    std::vector<std::size_t> matchingRows_;
    std::vector<int> merged_;

    struct Best {
        int d;  // x + y
        int x;
        int y;
    };
    std::vector<Best> best_;
    std::vector<Best> order_;
};

}  // namespace voxmere::screenshot
