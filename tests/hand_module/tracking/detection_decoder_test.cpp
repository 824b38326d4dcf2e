/*
 * Checks how decode_detections turns raw model output into detections, using numbers small enough
 * to follow by hand. Every test feeds one anchor, one box of eight values and one score before the
 * sigmoid, with the layout and scales from two_keypoint_options. The first test covers the
 * geometry, the parameterised cases cover which detections are dropped, and the last one covers
 * the clipping of scores.
 */
#include "hand_module/tracking/detection_decoder.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace corvalo::hand_tracking {
namespace {

// The decoder gets bare pointers without lengths, so boxes must hold coords_per_box values for
// each anchor and scores one.
struct RawOutput {
    std::vector<float> boxes;
    std::vector<float> scores;
};

DetectionDecoderOptions two_keypoint_options() {
    DetectionDecoderOptions options;
    // Four values for the box and two for each of the two keypoints.
    options.coords_per_box = 8;
    options.keypoint_count = 2;
    // Raw values are divided by the scale, so 10 stands for 0.1 of the picture.
    options.x_scale = options.y_scale = options.w_scale = options.h_scale = 100.f;
    return options;
}

TEST(DetectionDecoder, BoxesAndKeypointsAreOffsetsFromTheAnchor) {
    const std::vector<Anchor> anchors{{0.25f, 0.75f, 1.f, 1.f}};
    const RawOutput raw{{10.f, -20.f, 30.f, 40.f, 5.f, 6.f, -7.f, 8.f}, {3.f}};
    const auto detections = decode_detections(raw.boxes.data(), raw.scores.data(), anchors, two_keypoint_options());
    ASSERT_EQ(detections.size(), 1u);
    const Detection& d = detections[0];
    // The centre is 0.25 + 10 / 100 = 0.35, and half the width of 0.3 is taken off to reach the
    // left edge at 0.2.
    EXPECT_FLOAT_EQ(d.xmin, 0.25f + 0.1f - 0.15f);
    EXPECT_FLOAT_EQ(d.ymin, 0.75f - 0.2f - 0.2f);
    EXPECT_FLOAT_EQ(d.width, 0.3f);
    EXPECT_FLOAT_EQ(d.height, 0.4f);
    EXPECT_FLOAT_EQ(d.score, 1.f / (1.f + std::exp(-3.f)));
    ASSERT_EQ(d.keypoints.size(), 2u);
    // Keypoints are offsets from the anchor, not from the decoded box centre: 0.25 + 5 / 100 =
    // 0.30.
    EXPECT_FLOAT_EQ(d.keypoints[0].x, 0.30f);
    EXPECT_FLOAT_EQ(d.keypoints[0].y, 0.81f);
    EXPECT_FLOAT_EQ(d.keypoints[1].x, 0.18f);
    EXPECT_FLOAT_EQ(d.keypoints[1].y, 0.83f);
}

struct ScoreCase {
    const char* label;
    float logit;
    float width;
    bool kept;
};

class DetectionFilter : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(DetectionFilter, KeepsScoresAtLeastTheThresholdAndSoundBoxes) {
    const ScoreCase& c = GetParam();
    const std::vector<Anchor> anchors{{0.5f, 0.5f, 1.f, 1.f}};
    const RawOutput raw{{0.f, 0.f, c.width, 10.f, 0.f, 0.f, 0.f, 0.f}, {c.logit}};
    const auto detections = decode_detections(raw.boxes.data(), raw.scores.data(), anchors, two_keypoint_options());
    // NaN compares false with everything, so a filter that only drops what is below a limit would
    // let it through; the two NaN cases guard against that.
    EXPECT_EQ(detections.size(), c.kept ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, DetectionFilter,
                         ::testing::Values(ScoreCase{"logit0_score_exactly_half", 0.f, 10.f, true},
                                           ScoreCase{"just_below_half", -1e-4f, 10.f, false},
                                           ScoreCase{"zero_width_kept", 2.f, 0.f, true},
                                           ScoreCase{"negative_width", 2.f, -1.f, false},
                                           ScoreCase{"nan_width", 2.f, std::numeric_limits<float>::quiet_NaN(), false},
                                           ScoreCase{"huge_logit_clipped", 1e30f, 10.f, true},
                                           ScoreCase{"huge_negative_logit", -1e30f, 10.f, false},
                      ScoreCase{"nan_logit", std::numeric_limits<float>::quiet_NaN(), 10.f, false}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(DetectionDecoder, ClipsLogitsBeforeTheSigmoid) {
    const std::vector<Anchor> anchors{{0.5f, 0.5f, 1.f, 1.f}};
    auto options = two_keypoint_options();
    // The logit 50 is cut to 1, giving a score of about 0.73 where the unclipped one would be
    // almost 1.
    options.score_clipping = 1.f;
    // Keeps the score threshold out of this test.
    options.min_score = 0.f;
    const RawOutput raw{{0.f, 0.f, 1.f, 1.f, 0.f, 0.f, 0.f, 0.f}, {50.f}};
    const auto detections = decode_detections(raw.boxes.data(), raw.scores.data(), anchors, options);
    ASSERT_EQ(detections.size(), 1u);
    EXPECT_FLOAT_EQ(detections[0].score, 1.f / (1.f + std::exp(-1.f)));
}

}  // namespace
}  // namespace corvalo::hand_tracking
