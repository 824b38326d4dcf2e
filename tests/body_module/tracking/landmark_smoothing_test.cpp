// The filters of the landmark smoothing: one-euro, the low-pass of visibility, and the scaling by
// the body's size.
#include "body_module/tracking/landmark_smoothing.hpp"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace corvalo::body_tracking {
namespace {

// Checks the filters that steady landmarks from frame to frame. This function restates the
// low-pass weight of a new value for a cutoff and a sample rate, and the one-euro tests build
// their expected values from it. LandmarkSmoother is then checked through its results: it changes
// the landmarks in place and keeps the last values, so each compared course of frames needs its
// own smoother, fed in order of time.
double alpha(double cutoff, double frequency) {
    return 1.0 / (1.0 + frequency / (2.0 * std::numbers::pi * cutoff));
}

TEST(OneEuroFilter, FirstValuePassesThenTheCutoffRisesWithTheScaledSpeed) {
    // The options are, in order, the lowest cutoff, the factor on the speed and the cutoff of the
    // speed's own filter.
    OneEuroFilter filter({0.05, 80.0, 1.0});
    EXPECT_DOUBLE_EQ(filter.apply(0.0, 0.01, 100.0), 100.0);
    // 30 samples a second: the speed (10 units over 1/30 s, scaled by 0.01) is 3 a second; its
    // filter held the first speed, 0, so the cutoff is 0.05 + 80 * alpha(1) * 3.
    const double value_alpha = alpha(0.05 + 80.0 * alpha(1.0, 30.0) * 3.0, 30.0);
    // In numbers: alpha(1, 30) is about 0.173, the cutoff about 41.6 and the weight about 0.897,
    // so the result is near 108.97.
    EXPECT_NEAR(filter.apply(1.0 / 30.0, 0.01, 110.0), value_alpha * 110.0 + (1 - value_alpha) * 100.0, 1e-9);
    // No time has passed, so there is no rate to compute a weight from.
    EXPECT_DOUBLE_EQ(filter.apply(1.0 / 30.0, 0.01, 500.0), 500.0) << "a repeated timestamp passes the value";
}

TEST(OneEuroFilter, TheSampleRateFollowsTheTimestampsAndResetStartsAfresh) {
    // The factor 0 on the speed keeps the cutoff at 1, so the weight depends on the sample rate
    // alone.
    OneEuroFilter filter({1.0, 0.0, 1.0});
    filter.apply(0.0, 1.0, 0.0);
    const double a = alpha(1.0, 10.0);  // 0.1 s later: 10 samples a second
    // The last value was 0 and adds nothing: the result is a * 10, about 3.86.
    EXPECT_NEAR(filter.apply(0.1, 1.0, 10.0), a * 10.0, 1e-9);
    filter.reset();
    // After the reset even a time before the last one is accepted, and the value passes as a first
    // one.
    EXPECT_DOUBLE_EQ(filter.apply(0.0, 1.0, 42.0), 42.0);
}

TEST(LandmarkSmoother, FiltersInPixelsRelativeToTheBodysSizeAndLowPassesVisibility) {
    const hand_tracking::FrameSize frame{200, 100};
    LandmarkSmoother small_body(body_smoothing_options());
    LandmarkSmoother large_body(body_smoothing_options());
    PoseLandmark start{0.5f, 0.5f, 0.1f, 1.f, 1.f};
    PoseLandmark moved{0.55f, 0.5f, 0.1f, 0.f, 1.f};  // 10 px to the right, visibility lost
    for (LandmarkSmoother* smoother : {&small_body, &large_body}) {
        // A copy, because apply() writes into the landmark it is given and `start` is needed again
        // below.
        PoseLandmark first = start;
        smoother->apply({&first, 1}, frame, 0.0, 50.0);
        EXPECT_FLOAT_EQ(first.x, 0.5f) << "the first frame passes";
    }
    PoseLandmark on_small = moved, on_large = moved;
    // 10 px in 1/30 s is 300 px a second: 6 body sizes a second at size 50, but only 0.06 at size
    // 5000. The lower speed gives a lower cutoff and more lag.
    small_body.apply({&on_small, 1}, frame, 1.0 / 30.0, 50.0);
    large_body.apply({&on_large, 1}, frame, 1.0 / 30.0, 5000.0);
    EXPECT_GT(on_small.x, on_large.x) << "the same move is faster for a smaller body and followed more closely";
    EXPECT_GT(on_large.x, 0.5f);
    EXPECT_LT(on_small.x, 0.55f);
    EXPECT_FLOAT_EQ(on_small.y, 0.5f);
    EXPECT_NEAR(on_small.visibility, 0.9f, 1e-6f) << "0.1 of the new visibility, 0.9 of the last";

    PoseLandmark tiny = moved;
    LandmarkSmoother no_scale(body_smoothing_options());
    no_scale.apply({&start, 1}, frame, 0.0, 1e-7);
    no_scale.apply({&tiny, 1}, frame, 1.0 / 30.0, 1e-7);
    EXPECT_FLOAT_EQ(tiny.x, 0.55f) << "a body of no size passes unfiltered";
}

// The second frame differs from the first in both position and visibility, so each part shows by
// itself whether it remembers. Had the visibility been reset as well, it would be 0 here and not
// 0.1 * 0 + 0.9 * 1.
TEST(LandmarkSmoother, AResetOfTheCoordinatesKeepsTheVisibilityFilter) {
    const hand_tracking::FrameSize frame{100, 100};
    LandmarkSmoother smoother(auxiliary_smoothing_options());
    PoseLandmark a{0.2f, 0.2f, 0.f, 1.f, 1.f};
    smoother.apply({&a, 1}, frame, 0.0, 50.0);
    smoother.reset_coordinates();
    PoseLandmark b{0.8f, 0.8f, 0.f, 0.f, 1.f};
    smoother.apply({&b, 1}, frame, 1.0 / 30.0, 50.0);
    EXPECT_FLOAT_EQ(b.x, 0.8f) << "coordinates start afresh";
    EXPECT_NEAR(b.visibility, 0.9f, 1e-6f) << "visibility goes on";
}

}  // namespace
}  // namespace corvalo::body_tracking
