#pragma once
// Smoothing of a body's landmarks from frame to frame: visibility through a low-pass filter, the
// coordinates through one-euro filters in pixels, their speed measured relative to the body's size.

#include <array>
#include <span>
#include <vector>

#include "body_module/tracking/one_euro_filter.hpp"
#include "body_module/tracking/pose_landmarks.hpp"
#include "hand_module/tracking/frame_size.hpp"

namespace corvalo::body_tracking {

struct LandmarkSmoothingOptions {
    OneEuroOptions coordinates;
    double visibility_alpha = 0.1;
    double min_object_scale = 1e-6;  // pixels; a smaller body passes unfiltered
};

// The filters of the 33 body points and of the two auxiliary points.
LandmarkSmoothingOptions body_smoothing_options();
LandmarkSmoothingOptions auxiliary_smoothing_options();

class LandmarkSmoother {
public:
    explicit LandmarkSmoother(const LandmarkSmoothingOptions& options);

    // Smooths the frame-normalised points in place at `seconds`: x, y and z are filtered as x times
    // the frame width, y times its height and z times its width; `object_scale` is the body's size
    // in pixels. A new number of points starts the filters afresh.
    void apply(std::span<PoseLandmark> points, hand_tracking::FrameSize frame, double seconds, double object_scale);

    // Forgets the coordinates (a frame without a body); the visibility filters go on.
    void reset_coordinates();
    // Forgets everything.
    void reset();

private:
    LandmarkSmoothingOptions options_;
    std::vector<std::array<OneEuroFilter, 3>> coordinates_;
    std::vector<LowPassFilter> visibility_;
};

}  // namespace corvalo::body_tracking
