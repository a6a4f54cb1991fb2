#pragma once
// Finds the places worth pointing at on the screen: the primary monitor's picture becomes an
// edge image, nearby edge pixels are grouped into paths, touching paths are merged, and every
// path gets one label at its top-left-most pixel, numbered outward from the top-left corner.

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "interpreter/screenshot/image.h"
#include "messaging/error.h"
#include "messaging/requests.h"

namespace voxmere::screenshot {

// The edge image: for each of R, G, B, 8 × the pixel minus its 8 neighbours (edges repeated
// outwards), clamped to 0..255; alpha copied. Rows are split among worker threads.
void detectEdges(const Image& source, Image& edges, unsigned threads = 0);

class Screenshot {
public:
    using Capture = std::function<MaybeError(Image&)>;

    // Display scaling of the primary monitor, 1.0 = 96 DPI.
    double Scaling = 1.0;

    // capture defaults to the platform's capture of the primary monitor.
    explicit Screenshot(Capture capture = {});

    // Captures the screen and analyses it. On failure the previous results stay.
    MaybeError Analyze(std::vector<messaging::UiScreenLabel>& labels);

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
    const std::map<int, std::vector<int>>& pathsToMerge() const { return pathsToMerge_; }
    std::map<int, std::vector<int>>& mutablePathsToMerge() { return pathsToMerge_; }
    const std::map<int, int>& pathReplacements() const { return pathReplacements_; }
    const std::vector<messaging::UiScreenLabel>& labels() const { return labels_; }
    // The storage of the path grid, to check that it is reused.
    const std::int32_t* pathGridData() const { return paths_.data(); }
    void setPathGrid(std::vector<std::int32_t> grid) { paths_ = std::move(grid); }

private:
    MaybeError captureScreenshot();

    Capture capture_;
    Image picture_;
    Image rgb_;
    // One entry per pixel, row by row; 0 = no path.
    std::vector<std::int32_t> paths_;
    int pathCount_ = 0;
    // Sets kept as sorted vectors without duplicates.
    std::map<int, std::vector<int>> pathsToMerge_;
    std::map<int, int> pathReplacements_;
    std::vector<messaging::UiScreenLabel> labels_;
    struct Best {
        int d = -1;  // x + y, or -1 while the path has no pixel
        int x = 0;
        int y = 0;
    };
    std::vector<Best> best_;
    std::vector<Best> order_;
};

}  // namespace voxmere::screenshot
