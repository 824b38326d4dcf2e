// Region geometry: rotation, rectangle transformation, IoU, letterbox removal and association.
#include <algorithm>
#include <cstdio>
#include <numbers>
#include <random>

#include <gtest/gtest.h>

#include "hand_module/tracking/letterbox_removal.hpp"
#include "hand_module/tracking/normalized_rect.hpp"
#include "hand_module/tracking/rect_association.hpp"

namespace corvalo::hand_tracking {
namespace {

// Checks the plane geometry that hand tracking rests on, using hand-worked numbers and one random
// comparison. Points and rectangles are fractions of the frame's width and height, while angles
// are in radians and measured in pixels, so most cases use a frame that is not square, where
// mixing the two units gives a wrong answer. The association tests build plain squares and look at
// which regions survive and in what order, because the order of the result is part of what callers
// get.
constexpr float pi = std::numbers::pi_v<float>;
constexpr FrameSize frame_640x480{640, 480};

// One row of the table: a direction from start to end in normalised points, and the turn in
// radians expected to bring it upright.
struct RotationCase {
    const char* label;
    Point2 start, end;
    float rotation;
};

class RotationToUpright : public ::testing::TestWithParam<RotationCase> {};

TEST_P(RotationToUpright, TurnsStartToEndDirectionUp) {
    const auto& c = GetParam();
    // The frame size matters because equal normalised steps across and up are different lengths in
    // pixels.
    EXPECT_NEAR(rotation_to_upright(c.start, c.end, frame_640x480), c.rotation, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RotationToUpright,
    ::testing::Values(RotationCase{"already_up", {0.5f, 0.8f}, {0.5f, 0.2f}, 0.f},
                      RotationCase{"pointing_right", {0.2f, 0.5f}, {0.8f, 0.5f}, pi / 2},
                      RotationCase{"pointing_left", {0.8f, 0.5f}, {0.2f, 0.5f}, -pi / 2},
                      RotationCase{"pointing_down_wraps_to_minus_pi", {0.5f, 0.2f}, {0.5f, 0.8f}, -pi},
                      // 0.1 of 640 px across and 0.1333 of 480 px up is 45 degrees in pixels.
                      RotationCase{"diagonal_in_pixels", {0.5f, 0.5f}, {0.6f, 0.5f - 64.f / 480.f}, pi / 4}),
    [](const auto& info) { return std::string(info.param.label); });

// The range is [-pi, pi): pi itself folds to -pi, so each direction has a single value.
TEST(NormalizeRadians, WrapsIntoHalfOpenRange) {
    EXPECT_FLOAT_EQ(normalize_radians(pi), -pi);
    EXPECT_FLOAT_EQ(normalize_radians(-pi), -pi);
    EXPECT_NEAR(normalize_radians(3 * pi / 2), -pi / 2, 1e-6f);
    // -5pi/2 + 2pi = -pi/2. The input is larger than in the line above, so the rounding allowance
    // is wider too.
    EXPECT_NEAR(normalize_radians(-5 * pi / 2), -pi / 2, 1e-5f);
    EXPECT_FLOAT_EQ(normalize_radians(0.25f), 0.25f);
}

TEST(TransformRect, ShiftsAlongTheRotatedAxisBeforeSquaringAndScaling) {
    const NormalizedRect rect{0.5f, 0.5f, 0.1f, 0.2f, pi / 2};  // 64 x 96 px
    // The options read as scale x, scale y, shift x, shift y and whether to square on the long
    // side. Shifting after the doubling would move the centre 96 px instead of 48.
    const NormalizedRect out = transform_rect(rect, {2.f, 2.f, 0.f, -0.5f, true}, frame_640x480);
    // Up in the turned crop is +x in the frame: half the original 96 px height.
    EXPECT_NEAR(out.x_center, 0.5f + 48.f / 640.f, 1e-6f);
    EXPECT_NEAR(out.y_center, 0.5f, 1e-6f);
    // The long side of 96 px doubles to 192 px, which is 0.3 of the width and 0.4 of the height:
    // square in pixels, not in fractions.
    EXPECT_NEAR(out.width, 2.f * 96.f / 640.f, 1e-6f);
    EXPECT_NEAR(out.height, 2.f * 96.f / 480.f, 1e-6f);
    EXPECT_FLOAT_EQ(out.rotation, pi / 2);
}

TEST(TransformRect, UnrotatedShiftUsesTheNormalisedSize) {
    const NormalizedRect out =
        transform_rect({0.5f, 0.5f, 0.2f, 0.1f, 0.f}, {1.f, 1.f, 0.5f, -0.5f, false}, frame_640x480);
    // 0.5 + 0.5 * 0.2 = 0.6 across and 0.5 - 0.5 * 0.1 = 0.45 down; without rotation the pixel
    // size cancels out.
    EXPECT_FLOAT_EQ(out.x_center, 0.6f);
    EXPECT_FLOAT_EQ(out.y_center, 0.45f);
    EXPECT_FLOAT_EQ(out.width, 0.2f);
    EXPECT_FLOAT_EQ(out.height, 0.1f);
}

TEST(AxisAlignedIou, IgnoresRotationAndHandlesDisjointAndEmpty) {
    const NormalizedRect a{0.5f, 0.5f, 0.2f, 0.2f, 0.f};
    NormalizedRect b = a;
    b.rotation = 1.f;
    EXPECT_FLOAT_EQ(axis_aligned_iou(a, b), 1.f);
    b.x_center = 0.6f;
    // a spans 0.4..0.6 and b 0.5..0.7 across, so they share 0.1 * 0.2 = 0.02 and cover 0.04 + 0.04
    // - 0.02 = 0.06 together.
    EXPECT_FLOAT_EQ(axis_aligned_iou(a, b), 0.02f / 0.06f);
    b.x_center = 0.75f;  // apart
    EXPECT_FLOAT_EQ(axis_aligned_iou(a, b), 0.f);
    // Two empty rectangles have a union of zero; the result must be 0 and not the NaN of 0 / 0.
    EXPECT_FLOAT_EQ(axis_aligned_iou({0.5f, 0.5f, 0.f, 0.f, 0.f}, {0.5f, 0.5f, 0.f, 0.f, 0.f}), 0.f);
}

TEST(LetterboxRemoval, MapsThePaddedTensorBackOntoThePicture) {
    std::vector<Detection> detections{{0.125f, 0.25f, 0.5f, 0.25f, 0.9f, {{0.5f, 0.25f}, {0.25f, 0.75f}}}};
    // A quarter of the tensor is padding at the top and another at the bottom, so y becomes (y -
    // 0.25) / 0.5 and heights double, while x stays as it was.
    remove_letterbox(detections, {0.f, 0.25f, 0.f, 0.25f});
    const Detection& d = detections[0];
    EXPECT_FLOAT_EQ(d.xmin, 0.125f);
    EXPECT_FLOAT_EQ(d.ymin, 0.f);
    EXPECT_FLOAT_EQ(d.width, 0.5f);
    EXPECT_FLOAT_EQ(d.height, 0.5f);
    EXPECT_FLOAT_EQ(d.keypoints[0].y, 0.f);
    EXPECT_FLOAT_EQ(d.keypoints[1].y, 1.f);
    EXPECT_FLOAT_EQ(d.keypoints[1].x, 0.25f);
    EXPECT_FLOAT_EQ(d.score, 0.9f);
}

// Equal sides in fractions, not in pixels; that is enough here because the overlap is computed on
// the normalised sides.
NormalizedRect square(float x, float y, float side = 0.2f) { return {x, y, side, side, 0.f}; }

TEST(RectAssociation, TrackedRegionReplacesTheDetectionItOverlaps) {
    // The squares at 0.3 and 0.31 share 0.19 of a joint width of 0.21, an IoU of about 0.9, well
    // above the 0.5 threshold.
    const auto out = associate_rects({square(0.3f, 0.5f), square(0.7f, 0.5f)}, {square(0.31f, 0.5f)}, 0.5f);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_FLOAT_EQ(out[0].x_center, 0.7f);   // surviving detection first
    EXPECT_FLOAT_EQ(out[1].x_center, 0.31f);  // then the tracked region
}

TEST(RectAssociation, LaterRegionReplacesAnEarlierOneOfTheSameList) {
    auto out = associate_rects({square(0.3f, 0.5f), square(0.305f, 0.5f)}, {}, 0.5f);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FLOAT_EQ(out[0].x_center, 0.305f);
    out = associate_rects({}, {square(0.3f, 0.5f), square(0.305f, 0.5f), square(0.9f, 0.9f)}, 0.5f);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_FLOAT_EQ(out[0].x_center, 0.305f);
}

// Exact comparison without the rotation. Passing both ends to std::equal makes lists of different
// length unequal instead of reading past the shorter one.
bool same_rects(const std::vector<NormalizedRect>& a, const std::vector<NormalizedRect>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const NormalizedRect& x, const NormalizedRect& y) {
        return x.x_center == y.x_center && x.y_center == y.y_center && x.width == y.width && x.height == y.height;
    });
}

TEST(RectAssociation, TrackedSurvivorsComeLastAndDoNotDependOnTheDetections) {
    // The tracker estimates these before palm detection has answered.
    std::mt19937 random(7);
    // Centres lie at most 0.3 apart on each axis and sides reach 0.3, so overlaps are frequent.
    std::uniform_real_distribution<float> position(0.35f, 0.65f), side(0.15f, 0.3f);
    std::uniform_int_distribution<int> count(0, 3);
    const auto some_rects = [&] {
        std::vector<NormalizedRect> rects(static_cast<std::size_t>(count(random)));
        for (NormalizedRect& r : rects) {
            // Drawn in separate statements because the order in which function arguments are
            // evaluated is unspecified, and the sequence should not depend on the compiler.
            const float x = position(random);
            const float y = position(random);
            r = square(x, y, side(random));
        }
        return rects;
    };
    int with_overlap = 0;
    for (int round = 0; round < 500; ++round) {
        const auto detected = some_rects();
        const auto tracked = some_rects();
        const auto kept_tracked = associate_rects({}, tracked, 0.5f);
        const auto all = associate_rects(detected, tracked, 0.5f);
        // Must stop the test here: with fewer regions than that, the iterator below would start
        // before the beginning of the list.
        ASSERT_GE(all.size(), kept_tracked.size()) << "round " << round;
        const std::vector<NormalizedRect> tail(all.end() - static_cast<std::ptrdiff_t>(kept_tracked.size()), all.end());
        EXPECT_TRUE(same_rects(tail, kept_tracked)) << "round " << round;
        // Tracked losses are already taken out of kept_tracked, so a smaller total means that a
        // detection was dropped.
        with_overlap += all.size() < detected.size() + kept_tracked.size() ? 1 : 0;
    }
    std::printf("%d of 500 rounds dropped a region\n", with_overlap);
    EXPECT_GT(with_overlap, 50);  // the rounds often dropped overlapped regions
}

TEST(RectAssociation, OverlapEqualToTheThresholdKeepsBoth) {
    const NormalizedRect a = square(0.5f, 0.5f, 0.3f);
    const NormalizedRect b = square(0.6f, 0.5f, 0.3f);  // IoU 0.2 / 0.4 = 0.5
    // The computed IoU serves as the threshold, since rounding may keep it from being exactly 0.5.
    // A region is replaced when its overlap is strictly greater.
    const float iou = axis_aligned_iou(a, b);
    EXPECT_EQ(associate_rects({a}, {b}, iou).size(), 2u);
    EXPECT_EQ(associate_rects({a}, {b}, iou - 1e-4f).size(), 1u);
}

}  // namespace
}  // namespace corvalo::hand_tracking
