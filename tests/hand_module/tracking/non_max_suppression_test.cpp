#include "hand_module/tracking/non_max_suppression.hpp"

#include <gtest/gtest.h>

namespace corvalo::hand_tracking {
namespace {

Detection box(float xmin, float ymin, float size, float score, Point2 keypoint = {}) {
    return {xmin, ymin, size, size, score, {keypoint}};
}

TEST(WeightedNonMaxSuppression, ClusterAveragesCornersAndKeypointsWithScoreWeights) {
    // IoU of the first two is 0.9 * 1 / (2 - 0.9) > 0.3; the third is far away.
    const auto out = weighted_non_max_suppression(
        {box(0.1f, 0.f, 1.f, 0.25f, {1.f, 1.f}), box(0.f, 0.f, 1.f, 0.75f, {0.f, 2.f}), box(5.f, 5.f, 1.f, 0.6f)},
        0.3f);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_FLOAT_EQ(out[0].score, 0.75f);  // the seed's score, not an average
    EXPECT_FLOAT_EQ(out[0].xmin, 0.025f);
    EXPECT_FLOAT_EQ(out[0].width, 1.f);
    EXPECT_FLOAT_EQ(out[0].keypoints[0].x, 0.25f);
    EXPECT_FLOAT_EQ(out[0].keypoints[0].y, 1.75f);
    EXPECT_FLOAT_EQ(out[1].score, 0.6f);
    EXPECT_FLOAT_EQ(out[1].xmin, 5.f);
}

TEST(WeightedNonMaxSuppression, OverlapEqualToTheThresholdDoesNotCluster) {
    const Detection a = box(0.f, 0.f, 1.f, 0.9f);
    const Detection b = box(0.5f, 0.f, 1.f, 0.8f);
    const float iou = box_iou(a, b);
    EXPECT_FLOAT_EQ(iou, 1.f / 3.f);
    EXPECT_EQ(weighted_non_max_suppression({a, b}, iou).size(), 2u);
    EXPECT_EQ(weighted_non_max_suppression({a, b}, iou - 1e-4f).size(), 1u);
}

TEST(WeightedNonMaxSuppression, OrdersBySeedScoreAndClustersAroundTheBest) {
    // b overlaps both a and c; c and a do not overlap. b is the best, so it takes a and c along.
    const auto out = weighted_non_max_suppression(
        {box(0.f, 0.f, 1.f, 0.5f), box(0.4f, 0.f, 1.f, 0.9f), box(0.8f, 0.f, 1.f, 0.7f), box(3.f, 0.f, 1.f, 0.95f)},
        0.2f);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_FLOAT_EQ(out[0].score, 0.95f);
    EXPECT_FLOAT_EQ(out[1].score, 0.9f);
    EXPECT_FLOAT_EQ(out[1].xmin, (0.f * 0.5f + 0.4f * 0.9f + 0.8f * 0.7f) / 2.1f);
}

TEST(WeightedNonMaxSuppression, EmptyBoxSeedEndsWithoutLooping) {
    const auto out = weighted_non_max_suppression({box(0.f, 0.f, 0.f, 0.9f), box(0.f, 0.f, 1.f, 0.5f)}, 0.3f);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FLOAT_EQ(out[0].score, 0.9f);
    EXPECT_TRUE(weighted_non_max_suppression({}, 0.3f).empty());
}

}  // namespace
}  // namespace corvalo::hand_tracking
