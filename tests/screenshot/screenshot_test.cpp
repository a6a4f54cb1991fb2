/*
 * Checks the screenshot analyser, which turns a picture into click labels: an edge filter picks
 * out the pixels, findPaths gives nearby edge pixels a common path number, mergePaths joins paths
 * that touch, and createLabels puts one label on each path left. Some tests run the whole chain
 * through Analyze or analyzeImage; others set the edge image, call reset and then run or fill in
 * single stages, so that the state between them can be read. Three plain, slow versions of the
 * stages (referenceEdges, referenceAnalysis and walkDiagonals) supply the expected results for
 * random pictures. Standard output is captured around the stages because the analysis prints its
 * counts there.
 */
#include "interpreter/screenshot/screenshot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "support/allocation_counter.h"

namespace voxmere::messaging {
// Found by argument-dependent lookup from the matchers.
bool operator==(const UiScreenLabel& a, const UiScreenLabel& b) { return a.X == b.X && a.Y == b.Y; }
// Lets a failed matcher show a label as "(5, 6)" instead of raw bytes.
void PrintTo(const UiScreenLabel& l, std::ostream* os) { *os << "(" << l.X << ", " << l.Y << ")"; }
}  // namespace voxmere::messaging

namespace voxmere::screenshot {
namespace {

using messaging::UiScreenLabel;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// An opaque picture in one grey. The edge filter gives 0 all over it, whatever the grey, so only
// what a test draws on top can become a path.
Image blank(int w, int h, std::uint8_t grey = 0) {
    Image image;
    image.resize(w, h);
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = image.pixels[i + 1] = image.pixels[i + 2] = grey;
        image.pixels[i + 3] = 255;
    }
    return image;
}

// Sets the three colour bytes and leaves alpha alone. There is no bounds check here, so callers
// must keep x and y inside the picture.
void white(Image& image, int x, int y) {
    std::uint8_t* p = image.at(x, y);
    p[0] = p[1] = p[2] = 255;
}

// The filter as written down: each neighbour looked up separately, outside pixels clamped.
Image referenceEdges(const Image& in) {
    Image out;
    out.resize(in.width, in.height);
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                // Eight times the pixel less its eight neighbours. A lone white pixel on black
                // gives 8 * 255 = 2040, clamped to 255, while the black pixels around it give
                // -255, clamped to 0. The edge is thus the drawn pixel itself, which is why tests
                // can expect labels exactly where they draw.
                int value = 8 * in.at(x, y)[c];
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        if (dx == 0 && dy == 0) continue;
                        // Clamping repeats the border pixel outwards. At (0, 0) three of the eight
                        // neighbours are the pixel itself, so a flat picture has no edge along its
                        // border either.
                        const int nx = std::clamp(x + dx, 0, in.width - 1);
                        const int ny = std::clamp(y + dy, 0, in.height - 1);
                        value -= in.at(nx, ny)[c];
                    }
                }
                out.at(x, y)[c] = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
            }
            // Alpha is copied, not filtered. The tests compare whole pixel buffers, so a detector
            // that treated alpha as a fourth colour would fail.
            out.at(x, y)[3] = in.at(x, y)[3];
        }
    }
    return out;
}

TEST(DetectEdges, MatchesTheReferenceWithAnyNumberOfThreads) {
    Image image;
    image.resize(37, 23);
    // The standard fixes this generator's output for a given seed, so a failure comes back with
    // the same picture on the next run.
    std::mt19937 random(7);
    for (std::uint8_t& byte : image.pixels) byte = static_cast<std::uint8_t>(random() % 256);
    const Image want = referenceEdges(image);
    // The picture has 23 rows, so 100 threads is more than one for each row.
    for (unsigned threads : {1u, 2u, 3u, 8u, 100u}) {
        Image got;
        detectEdges(image, got, threads);
        EXPECT_EQ(got.pixels, want.pixels) << threads << " threads";
    }
}

// One detector serves all the sizes in turn, growing and shrinking. With three threads, 1x1 and
// 3x2 have fewer rows than threads, and in 1x1 each neighbour clamps to the pixel itself, so its
// colours come out as 0.
TEST(DetectEdges, ReusesItsThreadsForPicturesOfAnySize) {
    EdgeDetector detector(3);
    std::mt19937 random(11);
    for (auto [w, h] : {std::pair{37, 23}, std::pair{1, 1}, std::pair{2, 5}, std::pair{3, 2}, std::pair{64, 4}}) {
        Image image;
        image.resize(w, h);
        for (std::uint8_t& byte : image.pixels) byte = static_cast<std::uint8_t>(random() % 256);
        Image got;
        detector.detect(image, got);
        EXPECT_EQ(got.pixels, referenceEdges(image).pixels) << w << "x" << h;
    }
}

// A capture that shows the picture, copied into the storage it is given.
Screenshot::Capture showing(const Image& picture) {
    // The picture is held by reference: it must outlive the Screenshot, and a change made to it
    // between two analyses is seen by the second.
    return [&picture](Image reuse) -> Result<Image> {
        reuse = picture;
        return reuse;
    };
}

struct Analysed {
    std::vector<UiScreenLabel> labels;
    std::string log;
};

// Runs one whole analysis in a new Screenshot, so nothing carries over from an earlier picture.
Analysed analyse(const Image& image, double scaling = 1.0) {
    Screenshot screenshot(showing(image));
    screenshot.Scaling = scaling;
    Analysed result;
    ::testing::internal::CaptureStdout();
    const auto labels = screenshot.Analyze();
    result.log = ::testing::internal::GetCapturedStdout();
    // An ASSERT cannot be used in a function that returns a value. After a failure here the labels
    // simply stay empty.
    EXPECT_TRUE(labels);
    // The labels are copied out because the Screenshot ends with this function.
    if (labels) result.labels.assign(labels->begin(), labels->end());
    return result;
}

TEST(Analyze, UniformScreenHasNoLabels) {
    const Analysed a = analyse(blank(64, 48, 200));
    EXPECT_TRUE(a.labels.empty());
    EXPECT_EQ(a.log,
              "Interpreter: screenshot analysis initially found 0 paths\n"
              "Interpreter: screenshot analysis initially found 0 paths to merge\n"
              "Interpreter: screenshot analysis merging of paths removed 0 rows\n"
              "Interpreter: screenshot analysis showing 0 labels\n");
}

TEST(Analyze, OneLineIsOnePathWithItsLabelAtTheLeftEnd) {
    Image image = blank(300, 200);
    for (int x = 100; x <= 200; ++x) white(image, x, 100);
    Image edges;
    detectEdges(image, edges);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 300; ++x) {
            const bool onLine = y == 100 && x >= 100 && x <= 200;
            // 30 is the brightness from which a pixel counts as edge, as in referenceAnalysis. A
            // pixel inside the line gives (8 - 2) * 255, clamped to 255, and one just above it
            // falls below zero and becomes 0.
            EXPECT_EQ(edges.at(x, y)[0] >= 30, onLine) << x << "," << y;
        }
    }
    const Analysed a = analyse(image);
    EXPECT_THAT(a.labels, ElementsAre(UiScreenLabel{100, 100}));
    EXPECT_THAT(a.log, HasSubstr("initially found 1 paths\n"));
}

TEST(Analyze, PixelsWithinTheGapJoin) {
    // One label means the two dots joined, two that they stayed apart. The reach is 3 pixels at
    // scaling 1.0, 4 at 1.25, 5 at 1.5 and 6 at 2.0, so 3.75 and 4.5 go up, not down. It holds for
    // each axis separately: 7,1 at 2.0 is too far although the rows are next to each other. The
    // case -3,3 needs the scan of the rows above to look to the right as well.
    struct Case {
        double scaling;
        int dx, dy;
        std::size_t labels;
    };
    for (const Case& c : {Case{1.0, 3, 3, 1}, Case{1.0, 4, 0, 2}, Case{1.0, 0, 4, 2}, Case{1.0, -3, 3, 1},
                          Case{1.5, 5, 5, 1}, Case{1.5, 6, 0, 2}, Case{1.25, 4, 4, 1}, Case{2.0, 6, 6, 1},
                          Case{2.0, 7, 1, 2}}) {
        Image image = blank(40, 40);
        white(image, 15, 10);
        white(image, 15 + c.dx, 10 + c.dy);
        const Analysed a = analyse(image, c.scaling);
        EXPECT_EQ(a.labels.size(), c.labels) << c.scaling << " " << c.dx << "," << c.dy;
    }
    // Two separate labels are numbered by x + y.
    Image image = blank(40, 40);
    white(image, 30, 20);
    white(image, 5, 6);
    EXPECT_THAT(analyse(image).labels, ElementsAre(UiScreenLabel{5, 6}, UiScreenLabel{30, 20}));
}

TEST(Analyze, LabelsOnTheSameDiagonalGoRightmostFirst) {
    Image image = blank(40, 40);
    white(image, 5, 25);
    white(image, 25, 5);
    EXPECT_THAT(analyse(image).labels, ElementsAre(UiScreenLabel{25, 5}, UiScreenLabel{5, 25}));
}

// The arms are 20 pixels apart, far beyond the gap, so the top row numbers them 1 and 2. They meet
// only in the bottom row: the pixel at (27, 40) finds 2 at (30, 37) in the rows above, then 1 to
// its left, and the pair is noted for merging.
TEST(Analyze, AUShapeIsMergedIntoOnePath) {
    Image image = blank(60, 60);
    for (int y = 10; y <= 40; ++y) {
        white(image, 10, y);
        white(image, 30, y);
    }
    for (int x = 10; x <= 30; ++x) white(image, x, 40);
    Screenshot screenshot;
    Image edges;
    detectEdges(image, edges);
    screenshot.setEdgeImage(edges);
    ::testing::internal::CaptureStdout();
    screenshot.reset();
    screenshot.findPaths();
    EXPECT_EQ(screenshot.pathAt(10, 10), 1);
    EXPECT_EQ(screenshot.pathAt(30, 10), 2);
    EXPECT_FALSE(screenshot.pathsToMerge().empty());
    screenshot.mergePaths();
    const std::vector<UiScreenLabel> labels = screenshot.createLabels();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(screenshot.pathAt(10, 10), screenshot.pathAt(30, 10));
    EXPECT_EQ(screenshot.pathAt(20, 40), screenshot.pathAt(30, 10));
    EXPECT_THAT(labels, ElementsAre(UiScreenLabel{10, 10}));
}

// Row 2 shares path 3 with row 1, so it takes in that row's members and its key and becomes {1,
// 3}; row 1 is dropped. Paths 1 and 3 are then rewritten to 2, and the single label sits on the
// first pixel at (0, 0).
TEST(MergePaths, RowsSharingAPathAreMergedUnderTheLargestKey) {
    Screenshot screenshot;
    screenshot.setEdgeImage(blank(10, 1));
    screenshot.reset();
    // paths 1, 2 and 3 in one row of ten pixels
    screenshot.setPathGrid({1, 0, 0, 2, 0, 0, 3, 0, 0, 0});
    screenshot.mutablePathsToMerge() = {{1, {3}}, {2, {3}}};
    ::testing::internal::CaptureStdout();
    screenshot.mergePaths();
    const std::vector<UiScreenLabel> labels = screenshot.createLabels();
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(screenshot.pathReplacements(), (std::map<int, int>{{1, 2}, {3, 2}}));
    EXPECT_EQ(screenshot.pathAt(0, 0), 2);
    EXPECT_EQ(screenshot.pathAt(6, 0), 2);
    EXPECT_THAT(labels, ElementsAre(UiScreenLabel{0, 0}));
    EXPECT_THAT(log, HasSubstr("initially found 2 paths to merge\n"));
    EXPECT_THAT(log, HasSubstr("merging of paths removed 1 rows\n"));
    EXPECT_THAT(log, HasSubstr("showing 1 labels\n"));
}

TEST(MergePaths, ReplacementsAreNotFollowed) {
    // 1 → {2} and 3 → {4}: two separate groups, each under its own key.
    Screenshot screenshot;
    screenshot.setEdgeImage(blank(4, 1));
    screenshot.reset();
    screenshot.setPathGrid({1, 2, 3, 4});
    screenshot.mutablePathsToMerge() = {{1, {2}}, {3, {4}}};
    ::testing::internal::CaptureStdout();
    screenshot.mergePaths();
    ::testing::internal::GetCapturedStdout();
    // The rows have no number in common, so neither takes in the other and the grid becomes 1, 1,
    // 3, 3.
    EXPECT_EQ(screenshot.pathReplacements(), (std::map<int, int>{{2, 1}, {4, 3}}));
    EXPECT_EQ(screenshot.pathAt(1, 0), 1);
    EXPECT_EQ(screenshot.pathAt(3, 0), 3);
}

// Labels as the diagonal walk defines them: diagonals d = x + y outward, each from its largest x.
std::vector<UiScreenLabel> walkDiagonals(const std::vector<std::int32_t>& grid, int w, int h) {
    std::vector<UiScreenLabel> labels;
    std::set<int> completed;
    for (int d = 0; d <= w + h - 2; ++d) {
        // Starts at the top or right border and runs down to the left. In a 13x7 picture, diagonal
        // 15 starts at (12, 3) and ends at (9, 6), where y reaches the last row.
        for (int x = std::min(d, w - 1), y = d - x; x >= 0 && y < h; --x, ++y) {
            const int n = grid[static_cast<std::size_t>(y) * w + x];
            // The insertion succeeds only the first time a number is met, so a path gets its label
            // at the first of its pixels on the walk.
            if (n > 0 && completed.insert(n).second) labels.push_back({x, y});
        }
    }
    return labels;
}

// The numbers are scattered without regard to which pixels touch, so the placing of labels is
// tested apart from finding and merging. The sizes cover wide, tall, a single column and a single
// row.
TEST(CreateLabels, FollowsTheDiagonalWalk) {
    std::mt19937 random(3);
    for (auto [w, h] : {std::pair{13, 7}, std::pair{5, 19}, std::pair{1, 9}, std::pair{9, 1}}) {
        std::vector<std::int32_t> grid(static_cast<std::size_t>(w) * h);
        for (std::int32_t& n : grid) n = random() % 3 == 0 ? static_cast<std::int32_t>(random() % 6) : 0;
        Screenshot screenshot;
        screenshot.setEdgeImage(blank(w, h));
        screenshot.reset();
        screenshot.setPathGrid(grid);
        ::testing::internal::CaptureStdout();
        const std::vector<UiScreenLabel> labels = screenshot.createLabels();
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(labels, walkDiagonals(grid, w, h)) << w << "x" << h;
    }
}

TEST(Analyze, AFailedCaptureKeepsThePreviousLabels) {
    Image image = blank(40, 40);
    white(image, 5, 6);
    bool fail = false;
    // The flag is captured by reference, so the test can make the same Screenshot's next capture
    // fail.
    Screenshot screenshot([&](Image reuse) -> Result<Image> {
        if (fail) return makeError("no display");
        reuse = image;
        return reuse;
    });
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(screenshot.Analyze());
    ::testing::internal::GetCapturedStdout();
    fail = true;
    const auto failed = screenshot.Analyze();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message(), "failed to capture screenshot: could not get screenshot: no display");
    EXPECT_THAT(screenshot.labels(), ElementsAre(UiScreenLabel{5, 6}));
}

TEST(Analyze, WithoutACaptureOnlyGivenPicturesAreAnalysed) {
    // The analysis is portable: only the program hands in the desktop's capture.
    Image image = blank(20, 20);
    white(image, 3, 4);
    Screenshot screenshot;
    ::testing::internal::CaptureStdout();
    EXPECT_THAT(screenshot.analyzeImage(image), ElementsAre(UiScreenLabel{3, 4}));
    ::testing::internal::GetCapturedStdout();
    const auto analysed = screenshot.Analyze();
    ASSERT_FALSE(analysed);
    EXPECT_EQ(analysed.error().message(),
              "failed to capture screenshot: could not get screenshot: no screen capture is set up");
    EXPECT_THAT(screenshot.labels(), ElementsAre(UiScreenLabel{3, 4}));
}

TEST(Analyze, ThePathGridIsReusedForTheSameSize) {
    Image image = blank(50, 40);
    white(image, 5, 6);
    Screenshot screenshot(showing(image));
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(screenshot.Analyze());
    // The address is compared after the second analysis: if it is unchanged, the grid was not
    // moved to new storage.
    const std::int32_t* grid = screenshot.pathGridData();
    white(image, 30, 30);
    const auto labels = screenshot.Analyze();
    ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(labels);
    EXPECT_EQ(screenshot.pathGridData(), grid);
    EXPECT_EQ(labels->size(), 2u);
    // a stale path from the first analysis would show up here
    EXPECT_EQ(screenshot.pathAt(20, 20), 0);
}

// The picture gives 78 separate dots (13 columns by 6 rows, 7 and 5 pixels apart) and three U
// shapes 10 pixels from each other, so both the label list and the merging have work to do.
TEST(Analyze, ARepeatedAnalysisOfTheSameSizeAllocatesNothing) {
    // Dots, and U shapes whose arms are merged.
    Image image = blank(120, 90);
    for (int x = 10; x < 100; x += 7) {
        for (int y = 10; y < 40; y += 5) white(image, x, y);
    }
    for (int left = 10; left < 100; left += 30) {
        for (int y = 50; y <= 80; ++y) {
            white(image, left, y);
            white(image, left + 20, y);
        }
        for (int x = left; x <= left + 20; ++x) white(image, x, 80);
    }
    Screenshot screenshot(showing(image));
    std::vector<UiScreenLabel> labels;
    ::testing::internal::CaptureStdout();
    auto analysed = screenshot.Analyze();
    ASSERT_TRUE(analysed);
    labels.assign(analysed->begin(), analysed->end());
    const std::size_t first = labels.size();
    long allocations = 0;
    {
        // Only the second analysis is counted; the first is allowed to grow the buffers. The
        // test's own labels vector lives outside this block, so the second assign fits the
        // capacity it already has.
        const support::AllocationCounter counter;
        analysed = screenshot.Analyze();
        ASSERT_TRUE(analysed);
        labels.assign(analysed->begin(), analysed->end());
        allocations = counter.count();
    }
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(labels.size(), first);
    EXPECT_GT(first, 3u);
    // Guards the test itself: without replacements the merging would not have been exercised.
    EXPECT_FALSE(screenshot.pathReplacements().empty());
}

// findPaths and mergePaths as the algorithm reads, with maps and sets, to compare the analyser's
// grid and replacements with.
struct Reference {
    std::vector<std::int32_t> grid;
    std::map<int, int> replacements;
};

// Returns the grid after merging, together with the replacements that led to it. Path numbers
// start at 1, which leaves 0 free to mean no path in the grid and a dropped row among the keys.
Reference referenceAnalysis(const Image& edges, int gap) {
    const int w = edges.width;
    const int h = edges.height;
    Reference r;
    r.grid.assign(static_cast<std::size_t>(w) * h, 0);
    const auto at = [&](int x, int y) -> std::int32_t& { return r.grid[static_cast<std::size_t>(y) * w + x]; };
    std::map<int, std::set<int>> toMerge;
    int pathCount = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = edges.at(x, y);
            if (p[0] < 30 && p[1] < 30 && p[2] < 30) continue;
            int found = 0;
            // The first number met becomes the pixel's own; a different one met later is noted
            // under the first. The order of the scan therefore decides the keys.
            const auto look = [&](int scanX, int scanY) {
                if (scanX < 0 || scanY < 0 || scanX >= w) return;
                const int n = at(scanX, scanY);
                if (n <= 0) return;
                if (found == 0) {
                    found = n;
                    at(x, y) = n;
                } else if (n != found) {
                    toMerge[found].insert(n);
                }
            };
            // Rows above come first, from the top, then the pixels to the left. Those to the right
            // and below have no number yet, so they need no look.
            for (int scanY = y - gap; scanY < y; ++scanY) {
                for (int scanX = x - gap; scanX <= x + gap; ++scanX) look(scanX, scanY);
            }
            for (int scanX = x - gap; scanX < x; ++scanX) look(scanX, y);
            if (found == 0) at(x, y) = ++pathCount;
        }
    }
    std::vector<int> keys;
    for (const auto& entry : toMerge) keys.push_back(entry.first);
    for (std::size_t c = 0; c < keys.size(); ++c) {
        std::set<int>& setOfC = toMerge[keys[c]];
        // Matches are gathered before any row is merged, so each earlier row is judged against
        // this row as the scan left it.
        std::vector<std::size_t> matching;
        for (std::size_t p = 0; p < c; ++p) {
            if (keys[p] == 0) continue;
            const std::set<int>& setOfP = toMerge[keys[p]];
            bool shared = false;
            for (int n : setOfP) shared = shared || setOfC.count(n) > 0;
            if (setOfP.count(keys[c]) > 0 || setOfC.count(keys[p]) > 0 || shared) matching.push_back(p);
        }
        for (std::size_t p : matching) {
            const std::set<int>& setOfP = toMerge[keys[p]];
            setOfC.insert(setOfP.begin(), setOfP.end());
            // The earlier key becomes a member so that its pixels are renumbered too. With 1: {2}
            // and 2: {5}, row 2 ends as {1, 2, 5}.
            setOfC.insert(keys[p]);
            keys[p] = 0;
        }
    }
    for (int k : keys) {
        if (k == 0) continue;
        for (int n : toMerge[k]) {
            // A merged row can hold its own key, as {1, 2, 5} under 2 does, and that number must
            // stay. Rows still standing share no number, so the order of this loop does not affect
            // the result.
            if (n > 0 && n != k) r.replacements[n] = k;
        }
    }
    for (std::int32_t& n : r.grid) {
        const auto replaced = r.replacements.find(n);
        if (replaced != r.replacements.end()) n = replaced->second;
    }
    return r;
}

TEST(Analyze, MatchesTheAlgorithmOnScatteredFigures) {
    std::mt19937 random(5);
    int roundsWithMerges = 0;
    for (int round = 0; round < 30; ++round) {
        const int w = 20 + static_cast<int>(random() % 60);
        const int h = 10 + static_cast<int>(random() % 40);
        const double scaling = std::vector<double>{1.0, 1.25, 1.5, 2.0}[random() % 4];
        // Short strokes over scattered dots (sparse in some rounds, dense in others), so that
        // paths meet and part in many ways and runs of edge pixels are long and short.
        Image image = blank(w, h);
        // Percentage of dots, taken in turn by round: none, sparse, dense.
        const unsigned dotsIn100 = std::vector<unsigned>{0, 3, 30}[round % 3];
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (random() % 100 < dotsIn100) white(image, x, y);
            }
        }
        const int figures = 5 + static_cast<int>(random() % 40);
        for (int f = 0; f < figures; ++f) {
            int x = static_cast<int>(random() % w);
            int y = static_cast<int>(random() % h);
            const int length = static_cast<int>(random() % 8);
            const int dx = static_cast<int>(random() % 3) - 1;
            // Strokes run level or downwards, so the drawing loop need not check y against 0.
            const int dy = static_cast<int>(random() % 2);
            for (int i = 0; i <= length && x >= 0 && x < w && y < h; ++i, x += dx, y += dy) white(image, x, y);
        }
        Image edges;
        detectEdges(image, edges);
        Screenshot screenshot;
        screenshot.Scaling = scaling;
        ::testing::internal::CaptureStdout();
        const std::vector<UiScreenLabel> labels = screenshot.analyzeImage(image);
        ::testing::internal::GetCapturedStdout();
        // The gap comes from the analyser, so this comparison does not test how it is derived from
        // the scaling; PixelsWithinTheGapJoin does.
        const Reference want = referenceAnalysis(edges, screenshot.gap());
        std::vector<std::int32_t> grid;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) grid.push_back(screenshot.pathAt(x, y));
        }
        SCOPED_TRACE(::testing::Message() << "round " << round << ", " << w << "x" << h << " at " << scaling);
        EXPECT_EQ(grid, want.grid);
        EXPECT_EQ(screenshot.pathReplacements(), want.replacements);
        EXPECT_EQ(labels, walkDiagonals(want.grid, w, h));
        if (!want.replacements.empty()) ++roundsWithMerges;
    }
    // Keeps the comparison meaningful: more than half of the 30 rounds must have merged something.
    EXPECT_GT(roundsWithMerges, 15);
}

}  // namespace
}  // namespace voxmere::screenshot
