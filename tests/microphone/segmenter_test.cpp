// Utterance segmentation driven by scripted buffers: which buffers reach the recognizer, where
// the end markers fall, and what the level meter and the history are told.

#include "microphone/segmenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "recording_environment.h"

namespace voxmere::microphone {
namespace {

using messaging::RecognizerRequestType_Buffer;
using messaging::RecognizerRequestType_BufferFloat32;
using testing::Level;
using testing::RecordingEnvironment;

constexpr int threshold = 100;

// A buffer whose every sample has the magnitude `value` (signs alternate, so the mean absolute
// value is `value`); the value doubles as the buffer's name in the expectations.
std::vector<std::int16_t> buffer(int value) {
    // The first sample is positive because index 0 is even, which lets traffic() read the name
    // back from it. The length is even too, so the signed samples sum to zero and only a mean of
    // absolute values gives `value`.
    std::vector<std::int16_t> samples(bufferLength);
    for (int i = 0; i < bufferLength; ++i) {
        samples[i] = static_cast<std::int16_t>(i % 2 ? -value : value);
    }
    return samples;
}

// The recognizer traffic as text: each buffer by its first sample, "|" for an end marker.
std::string traffic(const RecordingEnvironment& environment) {
    // Reads the recorded data without locked(), since these tests call the segmenter on their own
    // thread and no service runs beside them.
    std::string out;
    for (const auto& request : environment.recognizer) {
        if (!out.empty()) out += ' ';
        if (request.Type == RecognizerRequestType_Buffer) {
            if (request.Buffer.empty()) {
                out += '|';
            } else {
                // The low byte comes first; the cast to 16 bits brings back the sign of a negative
                // sample.
                out += std::to_string(static_cast<std::int16_t>(request.Buffer[0] |
                                                                (request.Buffer[1] << 8)));
            }
        } else {
            // The type is tested before the contents because a float request leaves Buffer empty,
            // which would otherwise read as an end marker. Multiplying by 32768 undoes the
            // scaling, so 200 is shown as F200.
            out += 'F';
            out += request.BufferFloat32.empty()
                       ? std::string("|")
                       : std::to_string(static_cast<int>(request.BufferFloat32[0] * 32768));
        }
    }
    return out;
}

std::vector<std::string> uiTexts(const RecordingEnvironment& environment) {
    std::vector<std::string> texts;
    for (const auto& request : environment.ui) texts.push_back(request.Text);
    return texts;
}

struct Fixture {
    explicit Fixture(int gap, settings::AudioDataFormatType format = settings::AudioDataFormatInt16)
        : segmenter(environment, format) {
        segmenter.setThreshold(threshold);
        segmenter.setGap(gap);
    }
    void feed(std::initializer_list<int> values) {
        for (int value : values) segmenter.process(buffer(value));
    }
    // Must stay declared before the segmenter: members are built in this order, and the
    // segmenter's constructor is given the environment.
    RecordingEnvironment environment;
    Segmenter segmenter;
};

TEST(SegmenterTest, BufferShapeFollowsTheAudioConstants) {
    // 1600 samples in 100 ms make 16 samples a millisecond; the gaps and buffer counts in the
    // cases below rest on these figures.
    EXPECT_EQ(bufferDuration, 100);
    EXPECT_EQ(bufferLength, 1600);
}

TEST(SegmenterTest, AmplitudeIsTheTruncatedMeanOfAbsoluteValues) {
    std::vector<std::int16_t> samples(bufferLength, 0);
    // The magnitude of -32768 does not fit in 16 bits, so this sample shows that the sum is taken
    // in a wider type.
    samples[0] = -32768;
    samples[1] = 32767;
    samples[2] = 1000;
    // (32768 + 32767 + 1000) / 1600 = 41.58...
    EXPECT_EQ(Segmenter::amplitude(samples), 41);
    EXPECT_EQ(Segmenter::amplitude(buffer(threshold)), threshold);
}

// The quiet that ends a buffer, as the early end of a command measures it: whole 10 ms pieces
// below the threshold counted back from the end, the whole buffer when every piece is quiet.
TEST(SegmenterTest, QuietAtEndCountsWholeQuietPiecesFromTheEnd) {
    struct Case {
        const char* name;
        std::vector<std::int16_t> samples;
        int quiet;
    };
    const auto loudThenQuiet = [](int loud, int quiet, std::int16_t quietValue = 1) {
        std::vector<std::int16_t> samples(static_cast<std::size_t>(loud), 500);
        // Growing the vector fills only the new places, so the loud samples of 500 at the front
        // stay.
        samples.resize(static_cast<std::size_t>(loud + quiet), quietValue);
        return samples;
    };
    const int piece = quietPieceLength;
    // A piece is 160 samples. With half of it loud, its mean is (80 * 500 + 80 * 1) / 160 = 250,
    // so it is loud and only the four pieces after it count, 40 ms. With a single loud sample the
    // mean is (500 + 159) / 160 = 4, so the piece is quiet and all five count, 50 ms.
    const std::vector<Case> cases{
        {"loud to the end", loudThenQuiet(bufferLength, 0), 0},
        {"quiet throughout", loudThenQuiet(0, bufferLength), bufferDuration},
        {"the last five pieces quiet", loudThenQuiet(bufferLength - 5 * piece, 5 * piece), 50},
        {"a piece whose mean reaches the threshold is loud",
         loudThenQuiet(bufferLength - 5 * piece + piece / 2, 5 * piece - piece / 2), 40},
        {"a piece whose mean stays below it is quiet", loudThenQuiet(bufferLength - 5 * piece + 1, 5 * piece - 1), 50},
        {"quiet just below the threshold", loudThenQuiet(bufferLength - 3 * piece, 3 * piece, 99), 30},
        {"at the threshold is loud", loudThenQuiet(bufferLength - 3 * piece, 3 * piece, 100), 0},
        {"no samples", loudThenQuiet(0, 0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Segmenter::quietAtEnd(c.samples, 100), c.quiet);
    }
    // Quiet at the start of a loud buffer is no quiet after the speech.
    std::vector<std::int16_t> quietStart(static_cast<std::size_t>(bufferLength), 500);
    std::fill_n(quietStart.begin(), 4 * piece, std::int16_t{1});
    // Counting back from the end meets a loud piece at once and stops there, so the 40 ms at the
    // front are never reached.
    EXPECT_EQ(Segmenter::quietAtEnd(quietStart, 100), 0);
}

TEST(SegmenterTest, LoudnessIsAmplitudeAtOrAboveThreshold) {
    struct Case {
        int amplitude;
        bool speech;
    };
    for (const Case& c : {Case{threshold - 1, false}, Case{threshold, true},
                          Case{threshold + 1, true}}) {
        // A new fixture for each case, so that an utterance opened by one amplitude does not carry
        // over to the next.
        Fixture f(500);
        f.feed({c.amplitude});
        EXPECT_EQ(f.segmenter.haveSpeech(), c.speech) << c.amplitude;
        EXPECT_EQ(f.environment.levels, (std::vector<Level>{{c.amplitude, c.speech}}));
    }
}

TEST(SegmenterTest, UtteranceCarriesPreRollAndFourQuietBuffersThenEnds) {
    Fixture f(500);
    // Seven quiet buffers: only the last five stay as pre-roll.
    f.feed({1, 2, 3, 4, 5, 6, 7, 200, 11, 12, 13, 14, 15, 16});
    // A gap of 500 ms is five buffers. 11 to 14 are sent as they come; 15 is the fifth quiet one,
    // so it ends the utterance and is held back instead of being sent.
    EXPECT_EQ(traffic(f.environment), "3 4 5 6 7 200 11 12 13 14 |");
    EXPECT_FALSE(f.segmenter.haveSpeech());
    // The buffer that ended the utterance starts the next pre-roll.
    EXPECT_EQ(f.segmenter.previousBufferCount(), 2u);
    f.environment.recognizer.clear();
    f.feed({300, 20});
    EXPECT_EQ(traffic(f.environment), "15 16 300 20");
}

TEST(SegmenterTest, LevelMeterFollowsUtteranceMembership) {
    Fixture f(200);
    f.feed({1, 200, 2, 3, 4});
    // The flag is not loudness: the quiet 2 lies inside the utterance and reports true, while 3
    // completes the 200 ms gap and already reports false.
    EXPECT_EQ(f.environment.levels,
              (std::vector<Level>{{1, false}, {200, true}, {2, true}, {3, false}, {4, false}}));
}

TEST(SegmenterTest, LoudBufferAmongQuietOnesRestartsTheGap) {
    Fixture f(500);
    f.feed({200, 1, 2, 3, 4, 201, 5, 6, 7, 8, 9});
    // After four quiet buffers one more would end the utterance, but 201 sets the count back to
    // zero, so five new ones, 5 to 9, are needed and the last of them is not sent.
    EXPECT_EQ(traffic(f.environment), "200 1 2 3 4 201 5 6 7 8 |");
}

TEST(SegmenterTest, ZeroGapEndsAtFirstQuietBufferAndKeepsNoPreRoll) {
    Fixture f(0);
    f.feed({1, 2, 200, 3, 4, 201});
    // With no room for pre-roll, 1 and 2 are lost, and so are 3, which ends the utterance, and 4
    // after it.
    EXPECT_EQ(traffic(f.environment), "200 | 201");
    EXPECT_EQ(f.segmenter.previousBufferCount(), 0u);
}

TEST(SegmenterTest, ContinuousSpeechIsCutAtThreeHundredBuffersCountingPreRoll) {
    Fixture f(500);
    f.feed({1, 2, 3, 4, 5});
    // Five buffers of pre-roll and 295 loud ones reach the limit of 300. The marker follows the
    // last of them at once, without waiting for another buffer, which makes 301 requests.
    for (int i = 0; i < settings::AudioMaxBuffers - 5; ++i) f.feed({200});
    ASSERT_EQ(f.environment.recognizer.size(), 301u);
    EXPECT_TRUE(f.environment.recognizer.back().Buffer.empty());
    EXPECT_FALSE(f.segmenter.haveSpeech());
    EXPECT_EQ(uiTexts(f.environment),
              (std::vector<std::string>{"\nWARNING: Microphone threshold may be set too low or "
                                        "there may be too much noise."}));
    // The next loud buffer opens a new utterance with no pre-roll.
    f.environment.recognizer.clear();
    f.feed({250});
    EXPECT_EQ(traffic(f.environment), "250");
}

TEST(SegmenterTest, Int16BuffersAreLittleEndianBytes) {
    Fixture f(500);
    std::vector<std::int16_t> samples(bufferLength, 0);
    samples[0] = 0x1234;
    samples[1] = -2;  // 0xfffe
    samples[2] = 32767;
    samples[3] = 32767;
    // The mean here is only (4660 + 2 + 32767 + 32767) / 1600 = 43, below the fixture's threshold
    // of 100, so without this the buffer would not count as speech and nothing would be sent.
    f.segmenter.setThreshold(1);
    f.segmenter.process(samples);
    ASSERT_EQ(f.environment.recognizer.size(), 1u);
    const auto& bytes = f.environment.recognizer[0].Buffer;
    ASSERT_EQ(bytes.size(), 3200u);
    EXPECT_EQ(bytes[0], 0x34);
    EXPECT_EQ(bytes[1], 0x12);
    EXPECT_EQ(bytes[2], 0xfe);
    EXPECT_EQ(bytes[3], 0xff);
}

TEST(SegmenterTest, Float32BuffersAreScaledAndEveryMarkerIsFloat) {
    Fixture f(100, settings::AudioDataFormatFloat32);
    std::vector<std::int16_t> samples = buffer(200);
    samples[0] = -32768;
    samples[1] = 16384;
    f.segmenter.process(samples);
    ASSERT_EQ(f.environment.recognizer.size(), 1u);
    const auto& request = f.environment.recognizer[0];
    EXPECT_EQ(request.Type, RecognizerRequestType_BufferFloat32);
    EXPECT_TRUE(request.Buffer.empty());
    ASSERT_EQ(request.BufferFloat32.size(), 1600u);
    // Dividing by 32768 is exact in a float for these samples, so plain equality will do.
    EXPECT_EQ(request.BufferFloat32[0], -1.0f);
    EXPECT_EQ(request.BufferFloat32[1], 0.5f);
    f.feed({1});
    // The gap of 100 ms is a single buffer, so 1 ends the utterance; it is then kept as pre-roll
    // and goes out as F1 ahead of F200 below.
    EXPECT_EQ(traffic(f.environment), "F-32768 F|");
    // The marker sent while the recognizer is delayed is a float one too.
    f.feed({200});
    f.environment.queueLength = congestedQueueLength;
    f.feed({201});
    // 201 itself is dropped, yet the utterance that F200 opened still gets its marker, so the
    // recognizer is not left waiting for an end.
    EXPECT_EQ(traffic(f.environment), "F-32768 F| F1 F200 F|");
}

TEST(SegmenterTest, CongestionDropsAudioCompletesUtteranceAndReportsEveryTenthCheck) {
    Fixture f(500);
    f.feed({200, 201});
    f.environment.queueLength = congestedQueueLength;
    // Each loud buffer checks once; the first check also completes the open utterance.
    for (int i = 0; i < 21; ++i) f.feed({202});
    EXPECT_EQ(traffic(f.environment), "200 201 |");
    const std::string prefix = "\nERROR: Recognizer delayed ";
    const std::string suffix = " seconds, temporarily ignoring microphone input";
    EXPECT_EQ(uiTexts(f.environment),
              (std::vector<std::string>{prefix + "0.0" + suffix, prefix + "1.0" + suffix,
                                        prefix + "2.0" + suffix}));
    // Once the queue drains the count starts again and audio flows.
    f.environment.queueLength = congestedQueueLength - 1;
    f.feed({203});
    EXPECT_EQ(traffic(f.environment), "200 201 | 203");
    f.environment.queueLength = congestedQueueLength;
    f.environment.ui.clear();
    f.feed({204});
    EXPECT_EQ(uiTexts(f.environment), (std::vector<std::string>{prefix + "0.0" + suffix}));
}

TEST(SegmenterTest, DroppedBufferWithNothingSentSendsNoMarker) {
    Fixture f(500);
    f.environment.queueLength = 100;
    // The loud buffer is dropped before any utterance is open, so there is nothing to complete,
    // and the five quiet ones after it must not produce a marker either.
    f.feed({200, 1, 2, 3, 4, 5});
    EXPECT_TRUE(f.environment.recognizer.empty());
}

TEST(SegmenterTest, LoweredGapShrinksPreRollOnlyAfterTheNextUtterance) {
    Fixture f(500);
    f.feed({1, 2, 3, 4, 5});
    f.segmenter.setGap(200);
    f.feed({6, 7});
    EXPECT_EQ(f.segmenter.previousBufferCount(), 5u);
    f.feed({200, 8, 9, 10, 11});
    // The new gap of two buffers already ends this utterance, at 9, although the pre-roll sent
    // with it still has the old length of five. Only afterwards does the smaller limit apply, so
    // of 9, 10 and 11 two are kept.
    EXPECT_EQ(traffic(f.environment), "3 4 5 6 7 200 8 |");
    EXPECT_EQ(f.segmenter.previousBufferCount(), 2u);
}

TEST(SegmenterTest, ThresholdKeepsItsLowSixteenBits) {
    Fixture f(500);
    // The value needs 17 bits; dropping the top one leaves 50.
    f.segmenter.setThreshold(0x10000 + 50);
    EXPECT_EQ(f.segmenter.threshold(), 50);
}

}  // namespace
}  // namespace voxmere::microphone
