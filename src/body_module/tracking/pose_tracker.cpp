/*
 * Follows one body through successive frames. The crop comes from the previous frame's auxiliary
 * landmarks or, when no region is held, from the detector's first body; the landmarks found in it
 * are smoothed and give the next crop. tracked_region_ carries this loop, and clearing it sends
 * the next frame back to detection. Time is counted in calls, so frames have to be passed once
 * each and in order.
 */
#include "body_module/tracking/pose_tracker.hpp"

#include <algorithm>
#include <cmath>
#include <span>

#include "body_module/tracking/pose_roi.hpp"
#include "core/errors.hpp"
#include "hand_module/tracking/image_to_tensor.hpp"

namespace corvalo::body_tracking {
namespace {

using hand_tracking::FrameSize;
using hand_tracking::NormalizedRect;

constexpr double frame_period = 1.0 / 30.0;  // seconds between two frames

// Covers all 39 points, so a NaN in one of the last four, which are not used further, also loses
// the body.
bool all_finite(const ModelLandmarks& landmarks) {
    return std::all_of(landmarks.begin(), landmarks.end(), [](const PoseLandmark& l) {
        return std::isfinite(l.x) && std::isfinite(l.y) && std::isfinite(l.z) && std::isfinite(l.visibility);
    });
}

bool usable(const NormalizedRect& r) {
    // NaN fails the comparison with zero, but infinity passes it, hence the separate finite tests
    // of the sizes.
    return std::isfinite(r.x_center) && std::isfinite(r.y_center) && std::isfinite(r.rotation) && r.width > 0.f &&
           r.height > 0.f && std::isfinite(r.width) && std::isfinite(r.height);
}

Point2 point(const PoseLandmark& l) { return {l.x, l.y}; }

}  // namespace

PoseTracker::PoseTracker(std::unique_ptr<PoseDetector> detector,
                         std::unique_ptr<PoseLandmarkEstimator> landmark_estimator, const PoseTrackerOptions& options)
    : detector_(std::move(detector)),
      landmark_estimator_(std::move(landmark_estimator)),
      options_(options),
      body_smoother_(body_smoothing_options()),
      auxiliary_smoother_(auxiliary_smoothing_options()) {
    // Tests the members, since the parameters have been moved from and are null by now.
    if (!detector_ || !landmark_estimator_) throw ValueError("The pose tracker needs both of its models");
}

std::optional<NormalizedRect> PoseTracker::detected_region(const cv::Mat& rgb_picture, FrameSize frame) {
    const std::vector<Detection> bodies = detector_->detect(rgb_picture);
    // pose_detection_to_roi would throw on fewer than two keypoints; here that counts as no body.
    if (bodies.empty() || bodies.front().keypoints.size() < 2) return std::nullopt;
    const NormalizedRect region = pose_detection_to_roi(bodies.front(), frame);
    if (!usable(region)) return std::nullopt;
    return region;
}

std::optional<TrackedPose> PoseTracker::process(const cv::Mat& bgr_frame) {
    const cv::Mat rgb_picture = hand_tracking::normalized_rgb(bgr_frame);
    const FrameSize frame{bgr_frame.cols, bgr_frame.rows};
    // Frames without a body advance the count too, so time runs on through gaps: frame 0 is at 0
    // s, frame 30 at 1 s.
    const double seconds = static_cast<double>(frame_index_++) * frame_period;
    // Stays true when the detector runs but finds nothing.
    detection_ran_ = !tracked_region_;
    const std::optional<NormalizedRect> region = detection_ran_ ? detected_region(rgb_picture, frame) : tracked_region_;
    if (!region) {
        lose_body();
        return std::nullopt;
    }
    PoseEstimate estimate = landmark_estimator_->estimate(rgb_picture, *region);
    // Written as a negated comparison so that a NaN presence also loses the body.
    if (!(estimate.presence > options_.min_tracking_confidence) || !all_finite(estimate.landmarks)) {
        lose_body();
        return std::nullopt;
    }
    // Both spans view estimate.landmarks, so smoothing changes the estimate itself.
    std::span<PoseLandmark> body(estimate.landmarks.data(), body_landmark_count);
    std::span<PoseLandmark> auxiliary(estimate.landmarks.data() + body_landmark_count, auxiliary_landmark_count);
    // The rect's width is a fraction of the frame, so this gives its side in pixels. It is taken
    // before the auxiliary points are smoothed, and both smoothers get the same size.
    const double object_scale = alignment_rect(point(auxiliary[0]), point(auxiliary[1]), frame).width * frame.width;
    if (options_.smooth_landmarks) body_smoother_.apply(body, frame, seconds, object_scale);
    // Runs even with smooth_landmarks off, because these points place the next crop.
    auxiliary_smoother_.apply(auxiliary, frame, seconds, object_scale);

    const NormalizedRect next_region = pose_landmarks_to_roi(point(auxiliary[0]), point(auxiliary[1]), frame);
    // An unusable next region does not discard this frame's pose; it only makes the next frame run
    // detection, and the smoothers keep their state.
    if (usable(next_region)) {
        tracked_region_ = next_region;
    } else {
        tracked_region_.reset();
    }
    TrackedPose pose{{}, *region};
    std::copy(body.begin(), body.end(), pose.landmarks.begin());
    return pose;
}

// Old coordinates must not pull on a body found later, perhaps elsewhere. The frame count and
// visibility filters are kept.
void PoseTracker::lose_body() {
    tracked_region_.reset();
    body_smoother_.reset_coordinates();
    auxiliary_smoother_.reset_coordinates();
}

// The count may return to 0 only together with the smoothers: filters that remembered later times
// would pass the points unfiltered until the count caught up.
void PoseTracker::reset() {
    tracked_region_.reset();
    body_smoother_.reset();
    auxiliary_smoother_.reset();
    frame_index_ = 0;
    detection_ran_ = false;
}

std::unique_ptr<PoseTracker> make_pose_tracker(const std::filesystem::path& model_folder,
                                               const PoseTrackerOptions& options, int thread_count) {
    return std::make_unique<PoseTracker>(
        std::make_unique<PoseDetectionModel>((model_folder / "pose_detection.tflite").string(), thread_count,
                                             options.min_detection_confidence),
        std::make_unique<PoseLandmarkModel>((model_folder / "pose_landmark_full.tflite").string(), thread_count),
        options);
}

}  // namespace corvalo::body_tracking
