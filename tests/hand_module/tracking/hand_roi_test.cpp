#include "hand_module/tracking/hand_roi.hpp"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "hand_module/tracking/landmark_projection.hpp"

namespace corvalo::hand_tracking {
namespace {

constexpr float pi = std::numbers::pi_v<float>;
constexpr FrameSize frame_640x480{640, 480};

Detection palm(float cx, float cy, float w, float h, Point2 wrist, Point2 knuckle) {
    Detection d{cx - w / 2, cy - h / 2, w, h, 0.9f, std::vector<Point2>(7)};
    d.keypoints[0] = wrist;
    d.keypoints[2] = knuckle;
    return d;
}

TEST(PalmDetectionToRoi, UprightPalmShiftsUpHalfTheBoxAndScalesTheLongSide) {
    const NormalizedRect roi =
        palm_detection_to_roi(palm(0.5f, 0.5f, 0.1f, 0.1f, {0.5f, 0.55f}, {0.5f, 0.45f}), frame_640x480);
    EXPECT_NEAR(roi.rotation, 0.f, 1e-6f);
    EXPECT_NEAR(roi.x_center, 0.5f, 1e-6f);
    EXPECT_NEAR(roi.y_center, 0.45f, 1e-6f);
    EXPECT_NEAR(roi.width, 0.26f, 1e-6f);                 // 64 px is the long side
    EXPECT_NEAR(roi.height, 2.6f * 64.f / 480.f, 1e-6f);  // square in pixels
}

TEST(PalmDetectionToRoi, PalmPointingRightIsTurnedAndShiftedRight) {
    const NormalizedRect roi =
        palm_detection_to_roi(palm(0.5f, 0.5f, 0.1f, 0.1f, {0.45f, 0.5f}, {0.55f, 0.5f}), frame_640x480);
    EXPECT_NEAR(roi.rotation, pi / 2, 1e-6f);
    EXPECT_NEAR(roi.x_center, 0.5f + 0.5f * 48.f / 640.f, 1e-6f);  // half of the 48 px box height
    EXPECT_NEAR(roi.y_center, 0.5f, 1e-6f);
}

// An upright hand on a 400 x 400 frame; the 12 region landmarks span x 0.40..0.56, y 0.40..0.60.
HandLandmarks upright_hand() {
    HandLandmarks l{};
    l[0] = {0.48f, 0.60f, 0.f};
    l[1] = {0.44f, 0.57f, 0.f};
    l[2] = {0.42f, 0.53f, 0.f};
    l[3] = {0.40f, 0.50f, 0.f};
    const float finger_x[4] = {0.44f, 0.48f, 0.52f, 0.56f};
    for (int f = 0; f < 4; ++f) {
        l[5 + 4 * f] = {finger_x[f], 0.46f, 0.f};  // knuckle
        l[6 + 4 * f] = {finger_x[f], 0.40f, 0.f};  // middle joint
        l[7 + 4 * f] = {finger_x[f], 0.36f, 0.f};
        l[8 + 4 * f] = {finger_x[f], 0.33f, 0.f};
    }
    l[4] = {0.37f, 0.47f, 0.f};
    return l;
}

TEST(HandLandmarksToRoi, FitsTheTwelvePointsThenShiftsSquaresAndDoubles) {
    const FrameSize frame{400, 400};
    const NormalizedRect roi = hand_landmarks_to_roi(upright_hand(), frame);
    // Wrist (0.48, 0.60) towards ((0.44 + 0.52) / 2 + 0.48) / 2 = 0.48: straight up.
    EXPECT_NEAR(roi.rotation, 0.f, 1e-6f);
    EXPECT_NEAR(roi.x_center, 0.48f, 1e-6f);
    EXPECT_NEAR(roi.y_center, 0.50f - 0.1f * 0.2f, 1e-6f);
    EXPECT_NEAR(roi.width, 2.f * 0.2f, 1e-6f);  // the 0.2 height is the long side
    EXPECT_NEAR(roi.height, 2.f * 0.2f, 1e-6f);
}

TEST(HandLandmarksToRoi, IgnoresFingertipsAndUpperJoints) {
    HandLandmarks moved = upright_hand();
    for (int i : {4, 7, 8, 11, 12, 15, 16, 19, 20}) moved[static_cast<std::size_t>(i)] = {0.95f, 0.05f, 0.3f};
    const NormalizedRect a = hand_landmarks_to_roi(upright_hand(), {400, 400});
    const NormalizedRect b = hand_landmarks_to_roi(moved, {400, 400});
    EXPECT_FLOAT_EQ(a.x_center, b.x_center);
    EXPECT_FLOAT_EQ(a.y_center, b.y_center);
    EXPECT_FLOAT_EQ(a.width, b.width);
}

TEST(HandLandmarksToRoi, TurnedHandGivesTheTurnedRegion) {
    // The upright hand turned a quarter clockwise about (0.5, 0.5) in pixels: fingers point right.
    HandLandmarks turned = upright_hand();
    for (Landmark& p : turned) p = {0.5f - (p.y - 0.5f), 0.5f + (p.x - 0.5f), p.z};
    const NormalizedRect roi = hand_landmarks_to_roi(turned, {400, 400});
    EXPECT_NEAR(roi.rotation, pi / 2, 1e-5f);
    EXPECT_NEAR(roi.x_center, 0.5f + 0.02f, 1e-5f);  // the 0.1 shift now points right
    EXPECT_NEAR(roi.y_center, 0.48f, 1e-5f);
    EXPECT_NEAR(roi.width, 0.4f, 1e-5f);
}

TEST(HandLandmarksToRoi, HandLeftOfTheFrameKeepsItsSize) {
    // Every coordinate negative: the extents must not be cut at zero.
    HandLandmarks outside = upright_hand();
    for (Landmark& p : outside) p = {p.x - 1.f, p.y - 1.f, p.z};
    const NormalizedRect roi = hand_landmarks_to_roi(outside, {400, 400});
    EXPECT_NEAR(roi.x_center, -0.52f, 1e-5f);
    EXPECT_NEAR(roi.width, 0.4f, 1e-5f);
}

TEST(LandmarkProjection, DecodesCropPixelsAndScalesDepth) {
    std::vector<float> tensor(63, 0.f);
    tensor[0] = 112.f;
    tensor[1] = 56.f;
    tensor[2] = -22.4f;
    const HandLandmarks crop = decode_landmarks(tensor.data(), {});
    EXPECT_FLOAT_EQ(crop[0].x, 0.5f);
    EXPECT_FLOAT_EQ(crop[0].y, 0.25f);
    EXPECT_FLOAT_EQ(crop[0].z, -0.25f);  // -22.4 / 224 / 0.4
}

TEST(LandmarkProjection, MapsCropPointsThroughTheTurnedRegion) {
    HandLandmarks crop{};
    crop[0] = {0.5f, 0.5f, 0.2f};
    crop[1] = {0.5f, 0.f, 0.f};                                   // top middle of the crop
    crop[2] = {1.f, 0.5f, 0.f};                                   // right middle
    const NormalizedRect region{0.4f, 0.6f, 0.3f, 0.4f, pi / 2};  // 192 px square on 640 x 480
    const HandLandmarks frame = project_landmarks(crop, region);
    EXPECT_NEAR(frame[0].x, 0.4f, 1e-6f);
    EXPECT_NEAR(frame[0].y, 0.6f, 1e-6f);
    EXPECT_NEAR(frame[0].z, 0.06f, 1e-6f);         // z times the region's normalised width
    EXPECT_NEAR(frame[1].x, 0.4f + 0.15f, 1e-6f);  // up in the crop is right in the frame
    EXPECT_NEAR(frame[1].y, 0.6f, 1e-6f);
    EXPECT_NEAR(frame[2].x, 0.4f, 1e-6f);
    EXPECT_NEAR(frame[2].y, 0.6f + 0.2f, 1e-6f);  // right in the crop is down in the frame
}

}  // namespace
}  // namespace corvalo::hand_tracking
