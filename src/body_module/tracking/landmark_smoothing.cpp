/*
 * Smooths a set of points in place, keeping filter state for each point index between calls.
 * Visibility is filtered first; the coordinates follow only when the body is large enough, in
 * pixels and with speeds measured in body sizes per second. Filters are built when the number of
 * points differs from the number held, so clearing them is enough to start afresh.
 */
#include "body_module/tracking/landmark_smoothing.hpp"

namespace corvalo::body_tracking {

// The coordinate cutoff is 0.05 + 80 * |speed|: at 0.1 body sizes a second it is 8.05.
LandmarkSmoothingOptions body_smoothing_options() { return {{0.05, 80.0, 1.0}, 0.1}; }

LandmarkSmoothingOptions auxiliary_smoothing_options() { return {{0.01, 10.0, 1.0}, 0.1}; }

LandmarkSmoother::LandmarkSmoother(const LandmarkSmoothingOptions& options) : options_(options) {}

void LandmarkSmoother::apply(std::span<PoseLandmark> points, hand_tracking::FrameSize frame, double seconds,
                             double object_scale) {
    if (visibility_.size() != points.size()) visibility_.assign(points.size(), LowPassFilter());
    for (std::size_t i = 0; i < points.size(); ++i) {
        points[i].visibility = static_cast<float>(visibility_[i].apply(points[i].visibility, options_.visibility_alpha));
    }
    // Visibility is already smoothed here, while the coordinates stay raw and their filters keep
    // their old state and time. Leaving now also keeps a zero size out of the division below.
    if (object_scale < options_.min_object_scale) return;
    if (coordinates_.size() != points.size()) {
        const OneEuroFilter filter(options_.coordinates);
        coordinates_.assign(points.size(), {filter, filter, filter});
    }
    const double width = frame.width, height = frame.height;
    const double value_scale = 1.0 / object_scale;
    for (std::size_t i = 0; i < points.size(); ++i) {
        auto& [x, y, z] = coordinates_[i];
        points[i].x = static_cast<float>(x.apply(seconds, value_scale, points[i].x * width) / width);
        points[i].y = static_cast<float>(y.apply(seconds, value_scale, points[i].y * height) / height);
        points[i].z = static_cast<float>(z.apply(seconds, value_scale, points[i].z * width) / width);
    }
}

void LandmarkSmoother::reset_coordinates() { coordinates_.clear(); }

void LandmarkSmoother::reset() {
    coordinates_.clear();
    visibility_.clear();
}

}  // namespace corvalo::body_tracking
