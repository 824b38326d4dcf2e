// The pose embedding: the worked normalisation, its invariances and a pose of no size.
#include "body_module/classification/full_body_pose_embedder.hpp"

#include <cmath>

#include <gtest/gtest.h>

namespace corvalo {
namespace {

// Checks the embedding of a pose against vectors worked out by hand. The embedder centres the pose
// on the hips, divides by the pose size and multiplies by 100; each row checked here is then an
// offset between two places of the body. The size is the larger of 2.5 times the torso and the
// widest distance from the centre, measured in x and y only. The tests change one point or one
// axis of worked_pose() and compare rows, and a size of zero must give no embedding. These values
// index the rows of a PoseArray, not those of the embedding.
enum Row { left_shoulder = 11, right_shoulder = 12, left_wrist = 15, left_hip = 23, right_hip = 24 };

// Hips at (110, 200) and (90, 200), shoulders 20 above them, every other point at (100, 200).
PoseArray worked_pose() {
    PoseArray pose;
    pose.fill({100.f, 200.f, 0.f});
    pose[left_hip] = {110.f, 200.f, 0.f};
    pose[right_hip] = {90.f, 200.f, 0.f};
    pose[left_shoulder] = {110.f, 180.f, 0.f};
    pose[right_shoulder] = {90.f, 180.f, 0.f};
    return pose;
}

void expect_row(const PoseEmbedding& embedding, std::size_t row, Vector3 expected, const char* what) {
    for (std::size_t axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(embedding[row][axis], expected[axis], 1e-4) << what << ": row " << row << " axis " << axis;
    }
}

TEST(FullBodyPoseEmbedder, TheWorkedPoseTakesTheTorsoOrTheLargestSpreadAsItsSize) {
    const FullBodyPoseEmbedder embedder;
    // The hip centre is (100, 200) and the shoulder centre (100, 180), so the torso is 20 and the
    // size 50. No point lies further than about 22.4 from the centre, so the torso decides, and
    // one pixel becomes 100 / 50 = 2 units.
    const auto torso_sized = embedder(worked_pose());
    ASSERT_TRUE(torso_sized);
    const char* torso = "pose size 2.5 x torso 20";
    // Hip centre to shoulder centre: 20 px up, so -40 in y.
    expect_row(*torso_sized, 0, {0, -40, 0}, torso);
    expect_row(*torso_sized, 1, {-20, 0, 0}, torso);
    expect_row(*torso_sized, 2, {20, 0, 0}, torso);
    expect_row(*torso_sized, 5, {-20, 40, 0}, torso);
    expect_row(*torso_sized, 8, {-20, 40, 0}, torso);
    expect_row(*torso_sized, 16, {-40, 0, 0}, torso);
    // The points these rows compare lie at the same place in this pose.
    for (std::size_t row : {3, 4, 7, 10, 11, 17, 18}) expect_row(*torso_sized, row, {0, 0, 0}, torso);

    PoseArray reaching = worked_pose();
    // The wrist is now 120 px from the hip centre, more than 50, so it sets the size. Every offset
    // shrinks with it: the torso's 20 px become 20 / 120 * 100, or 50 / 3.
    reaching[left_wrist] = {100.f, 80.f, 0.f};
    const auto spread_sized = embedder(reaching);
    ASSERT_TRUE(spread_sized);
    const char* spread = "pose size the wrist's spread 120";
    expect_row(*spread_sized, 0, {0, -50.0 / 3.0, 0}, spread);
    expect_row(*spread_sized, 16, {-50.0 / 3.0, 0, 0}, spread);
}

TEST(FullBodyPoseEmbedder, PlaceAndSizeDoNotMatterAndZOnlyScales) {
    const FullBodyPoseEmbedder embedder;
    PoseArray pose = worked_pose();
    // Differing depths, so that the comparison below covers z too and not just zeros.
    for (std::size_t i = 0; i < pose.size(); ++i) pose[i][2] = static_cast<float>(i % 7);
    const PoseArray original = pose;
    const auto reference = embedder(pose);
    ASSERT_TRUE(reference);
    EXPECT_EQ(pose, original) << "the pose is unchanged";

    PoseArray moved_and_scaled = pose;
    for (auto& row : moved_and_scaled) {
        // Centring cancels the 12 and dividing by the size cancels the 3, on all three axes.
        for (float& value : row) value = value * 3.f + 12.f;
    }
    const auto same = embedder(moved_and_scaled);
    ASSERT_TRUE(same);
    for (std::size_t row = 0; row < embedding_rows; ++row) {
        for (std::size_t axis = 0; axis < 3; ++axis) EXPECT_NEAR((*same)[row][axis], (*reference)[row][axis], 1e-3);
    }

    PoseArray deeper = pose;
    deeper[left_hip][2] += 50.f;
    const auto with_depth = embedder(deeper);
    ASSERT_TRUE(with_depth);
    // The hips' z centre moves by 25: each z shifts by -25 / 50 * 100, the left hip's by +50.
    EXPECT_NEAR((*with_depth)[1][0], (*reference)[1][0], 1e-6) << "the size is unchanged";
    // Row 1 starts at the left hip. Its far end keeps its depth while the hip goes 50 deeper, and
    // the shift of the centre cancels out: -50 / 50 * 100 = -100.
    EXPECT_NEAR((*with_depth)[1][2] - (*reference)[1][2], -100.0, 1e-4);
}

TEST(FullBodyPoseEmbedder, APoseOfNoSizeHasNoEmbedding) {
    const FullBodyPoseEmbedder embedder;
    PoseArray zeros;
    zeros.fill({0.f, 0.f, 0.f});
    EXPECT_FALSE(embedder(zeros));
    PoseArray one_place;
    // Away from the origin, the points still coincide in x and y, so both the torso and the spread
    // are 0 and there is nothing to divide by.
    one_place.fill({5.f, 5.f, 0.f});
    one_place[3][2] = 9.f;  // depth alone gives no size
    EXPECT_FALSE(embedder(one_place));
}

}  // namespace
}  // namespace corvalo
