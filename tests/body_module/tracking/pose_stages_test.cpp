// The pose pipeline's own stages: anchors, crop regions, landmark decoding and heatmap refinement.
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "body_module/tracking/heatmap_refinement.hpp"
#include "body_module/tracking/pose_detector.hpp"
#include "body_module/tracking/pose_landmark_estimator.hpp"
#include "body_module/tracking/pose_roi.hpp"

namespace corvalo::body_tracking {
namespace {

// Checks the stages of the pose pipeline one by one, on input made by hand, without running a
// model. They are taken in the pipeline's order: the detector's anchors, the crop region from two
// points of the body, the decoding of the landmark tensor and the refinement of the landmarks from
// the heatmap. The last two share one landmark type, whose x and y are fractions of the crop,
// while the crop region is given in fractions of the picture.
constexpr float pi = std::numbers::pi_v<float>;

TEST(PoseAnchors, TwoThousandTwoHundredFiftyFourAnchorsWithTheLastGridOfSixPerCell) {
    const auto anchors = hand_tracking::generate_ssd_anchors(pose_anchor_options());
    // The first grid has 1568 anchors and the last 294, which leaves 392, or 14 x 14 x 2, between
    // them.
    ASSERT_EQ(anchors.size(), 2254u);
    // 28 x 28 x 2 on stride 8 first, 7 x 7 x 6 on stride 32 last.
    EXPECT_FLOAT_EQ(anchors[0].x_center, 0.5f / 28.f);
    // The last anchor of the first grid, in its 28th column; the next index belongs to another
    // grid.
    EXPECT_FLOAT_EQ(anchors[1567].x_center, 27.5f / 28.f);
    // The last cell holds six anchors with the same centre, so the sixth from the end and the very
    // last both lie at 6.5 / 7.
    EXPECT_FLOAT_EQ(anchors[2254 - 6].x_center, 6.5f / 7.f);
    EXPECT_FLOAT_EQ(anchors[2254 - 1].y_center, 6.5f / 7.f);
}

// The points are fractions of the picture, written as pixel offsets over its sides so that the
// distance in pixels can be read off: 60.f / 480.f is 60 px up or down.
struct RoiCase {
    const char* what;
    Point2 center, scale_point;
    float side_px;  // of the crop, after the 1.25 scale
    float rotation;
};

TEST(PoseRoi, CentredOnTheHipsSideTwiceTheDistanceTurnedUprightAndScaled) {
    // The sides differ on purpose. Distance and angle have to be taken in pixels: a square of 150
    // px is 150 / 640 wide but 150 / 480 high as fractions.
    const FrameSize frame{640, 480};
    // The side is twice the distance, times 1.25: offsets of 30 and 40 px are 50 px apart and give
    // 125. The rotation is 0 for a point straight above and positive towards the right. A point
    // below gives -pi, and +pi, though the same angle, would fail the comparison.
    const RoiCase cases[] = {
        {"point straight above", {0.5f, 0.5f}, {0.5f, 0.5f - 60.f / 480.f}, 2.f * 60.f * 1.25f, 0.f},
        {"point to the right", {0.25f, 0.5f}, {0.25f + 40.f / 640.f, 0.5f}, 2.f * 40.f * 1.25f, pi / 2.f},
        {"point below", {0.5f, 0.25f}, {0.5f, 0.25f + 30.f / 480.f}, 2.f * 30.f * 1.25f, -pi},
        {"diagonal, up and left", {0.5f, 0.5f}, {0.5f - 30.f / 640.f, 0.5f - 40.f / 480.f}, 2.f * 50.f * 1.25f,
         -std::atan2(30.f, 40.f)},
    };
    for (const RoiCase& c : cases) {
        // Only the first two keypoints carry the points; the box of 0.1 x 0.1 fits none of the
        // expected regions, so a region taken from the box would fail.
        hand_tracking::Detection detection{0.f, 0.f, 0.1f, 0.1f, 0.9f, {c.center, c.scale_point, {}, {}}};
        // The region from a detection and the one from the landmarks of an earlier result must
        // agree for the same two points.
        for (const NormalizedRect& roi : {pose_detection_to_roi(detection, frame),
                                          pose_landmarks_to_roi(c.center, c.scale_point, frame)}) {
            EXPECT_FLOAT_EQ(roi.x_center, c.center.x) << c.what;
            EXPECT_FLOAT_EQ(roi.y_center, c.center.y) << c.what;
            EXPECT_NEAR(roi.width * 640.f, c.side_px, 1e-3f) << c.what;
            EXPECT_NEAR(roi.height * 480.f, c.side_px, 1e-3f) << c.what;
            EXPECT_NEAR(roi.rotation, c.rotation, 1e-5f) << c.what;
        }
    }
    const NormalizedRect unscaled = alignment_rect({0.5f, 0.5f}, {0.5f, 0.5f - 60.f / 480.f}, frame);
    EXPECT_NEAR(unscaled.width * 640.f, 120.f, 1e-3f) << "the object scale's rect is not scaled";
}

TEST(PoseLandmarkDecoding, CropPixelsOverTheCropSizeAndSigmoidScores) {
    // 39 landmarks of five values each: x, y, z, visibility and presence.
    std::vector<float> tensor(39 * 5, 0.f);
    // Over the crop size of 256, these give 0.5, 0.25 and -0.1. The sigmoid turns 0 into 0.5 and
    // log(3) into 3 / 4.
    const float first[] = {128.f, 64.f, -25.6f, 0.f, std::log(3.f)};
    std::copy(std::begin(first), std::end(first), tensor.begin());
    const ModelLandmarks landmarks = decode_pose_landmarks(tensor.data(), 256.f);
    EXPECT_FLOAT_EQ(landmarks[0].x, 0.5f);
    EXPECT_FLOAT_EQ(landmarks[0].y, 0.25f);
    EXPECT_FLOAT_EQ(landmarks[0].z, -0.1f);
    EXPECT_FLOAT_EQ(landmarks[0].visibility, 0.5f);
    EXPECT_FLOAT_EQ(landmarks[0].presence, 0.75f);
}

// A 64 x 64 heatmap of 39 channels, every logit very low except the given cells of channel 0.
struct Heatmap {
    // The sigmoid of -20 is about 2e-9, so untouched cells add next to nothing to a weighted mean.
    std::vector<float> logits = std::vector<float>(64 * 64 * 39, -20.f);
    // Rows come first, then columns, and the 39 channels of a cell lie side by side: cell (10, 20)
    // of channel 0 is at (10 * 64 + 20) * 39 = 25740.
    void set(int row, int col, float logit) { logits[static_cast<std::size_t>((row * 64 + col) * 39)] = logit; }
};

struct RefinementCase {
    const char* what;
    float x, y;  // crop-normalised, before
    float expected_x, expected_y;
};

// In the first case, x = 21.9 cells is truncated to column 21, with equal peaks at 20 and 22.
// Their mean is column 21, and the result is 21 / 64, not 21.5 / 64. In the second, the nearest
// peak is 8 columns away and out of reach.
TEST(HeatmapRefinement, WeightedMeanCellAroundTheTruncatedCellWithMediaPipesBounds) {
    Heatmap heatmap;
    heatmap.set(10, 20, 5.f);  // confident
    heatmap.set(10, 22, 5.f);
    heatmap.set(63, 30, 5.f);  // in the last row
    // The sigmoid of -1 is about 0.27, against 0.99 for the logit 5 of the other cells.
    heatmap.set(40, 40, -1.f);  // below the confidence to refine
    const float c = 1.f / 64.f;
    // The bounds differ by axis. Row 65 lies past the last row, 63, yet the kernel still reaches
    // that row and pulls the point onto it, while column 64 or a negative column leaves the point
    // where it was.
    const RefinementCase cases[] = {
        {"two equal peaks give their middle cell, no half-cell offset", 21.9f * c, 10.5f * c, 21.f * c, 10.f * c},
        {"a peak beyond the kernel leaves the point", 30.f * c, 10.f * c, 30.f * c, 10.f * c},
        {"weak confidence leaves the point", 40.f * c, 40.f * c, 40.f * c, 40.f * c},
        {"a row just below the heatmap still refines from its last rows", 30.f * c, 65.f * c, 30.f * c, 63.f * c},
        {"a column beyond the heatmap is left", 64.5f * c, 63.f * c, 64.5f * c, 63.f * c},
        {"a negative column is left", -2.f * c, 10.f * c, -2.f * c, 10.f * c},
    };
    for (const RefinementCase& test : cases) {
        // Landmark 0 reads channel 0, the one channel with peaks, so it alone is set and checked.
        ModelLandmarks landmarks{};
        landmarks[0] = {test.x, test.y, 0.3f, 0.7f, 0.8f};
        refine_from_heatmap(landmarks, heatmap.logits.data(), {});
        EXPECT_NEAR(landmarks[0].x, test.expected_x, 1e-4f) << test.what;
        EXPECT_NEAR(landmarks[0].y, test.expected_y, 1e-4f) << test.what;
        // Refinement moves a point within the crop only; depth and visibility have to come through
        // as they were.
        EXPECT_FLOAT_EQ(landmarks[0].z, 0.3f) << test.what;
        EXPECT_FLOAT_EQ(landmarks[0].visibility, 0.7f) << test.what;
    }
}

}  // namespace
}  // namespace corvalo::body_tracking
