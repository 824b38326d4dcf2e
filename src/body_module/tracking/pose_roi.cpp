/*
 * Builds the rotated crop of a body from a centre and a second point whose distance and direction
 * give its size and rotation. Detections and tracked landmarks share this path, so both are
 * cropped alike.
 */
#include "body_module/tracking/pose_roi.hpp"

#include <cmath>

namespace corvalo::body_tracking {
namespace {

constexpr hand_tracking::RectTransformation crop_scaling{1.25f, 1.25f, 0.f, 0.f, true};

}  // namespace

NormalizedRect alignment_rect(Point2 center, Point2 scale_point, FrameSize frame) {
    const float width = static_cast<float>(frame.width);
    const float height = static_cast<float>(frame.height);
    // Measured in pixels because x and y fractions differ in length when the frame is not square.
    // In 640 x 480, (0.5, 0.5) to (0.5, 0.25) is 120 pixels, so the side is 240: width 0.375,
    // height 0.5.
    const float side =
        2.f * std::hypot((scale_point.x - center.x) * width, (scale_point.y - center.y) * height);
    return {center.x, center.y, side / width, side / height,
            hand_tracking::rotation_to_upright(center, scale_point, frame)};
}

NormalizedRect pose_detection_to_roi(const hand_tracking::Detection& detection, FrameSize frame) {
    // at() throws std::out_of_range when a keypoint is absent.
    return pose_landmarks_to_roi(detection.keypoints.at(0), detection.keypoints.at(1), frame);
}

NormalizedRect pose_landmarks_to_roi(Point2 center, Point2 scale_point, FrameSize frame) {
    return hand_tracking::transform_rect(alignment_rect(center, scale_point, frame), crop_scaling, frame);
}

}  // namespace corvalo::body_tracking
