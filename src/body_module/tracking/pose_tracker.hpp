#pragma once
// MediaPipe's Pose solution in video mode: pose detection only while no body is tracked,
// landmarks on the body's crop, landmark smoothing, and the next crop from the smoothed auxiliary
// landmarks.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include <opencv2/core.hpp>

#include "body_module/tracking/landmark_smoothing.hpp"
#include "body_module/tracking/pose_detector.hpp"
#include "body_module/tracking/pose_landmark_estimator.hpp"

namespace corvalo::body_tracking {

struct PoseTrackerOptions {
    float min_detection_confidence = 0.5f;
    float min_tracking_confidence = 0.5f;
    bool smooth_landmarks = true;
};

struct TrackedPose {
    BodyLandmarks landmarks;              // frame-normalised, smoothed when smoothing is on
    hand_tracking::NormalizedRect region;  // the crop the landmarks came from
};

class PoseTracker {
public:
    // Needs both stages.
    PoseTracker(std::unique_ptr<PoseDetector> detector, std::unique_ptr<PoseLandmarkEstimator> landmark_estimator,
                const PoseTrackerOptions& options);

    // The body in this 8-bit BGR frame (unchanged; refused with ValueError when it is empty or not
    // 8-bit with 3 channels), or none. Frames are taken 1/30 s apart. A body whose presence is not
    // above min_tracking_confidence, or whose landmarks are not all finite, is left out and the
    // next frame is searched from scratch; a crop without a finite centre and a positive size too.
    std::optional<TrackedPose> process(const cv::Mat& bgr_frame);

    // Forgets the tracked body and the smoothing: the next frame starts afresh.
    void reset();

    // Whether the last process() ran the pose detector.
    bool detection_ran() const { return detection_ran_; }

private:
    std::optional<hand_tracking::NormalizedRect> detected_region(const cv::Mat& rgb_picture,
                                                                 hand_tracking::FrameSize frame);
    void lose_body();

    std::unique_ptr<PoseDetector> detector_;
    std::unique_ptr<PoseLandmarkEstimator> landmark_estimator_;
    PoseTrackerOptions options_;
    LandmarkSmoother body_smoother_;
    LandmarkSmoother auxiliary_smoother_;
    std::optional<hand_tracking::NormalizedRect> tracked_region_;
    std::int64_t frame_index_ = 0;
    bool detection_ran_ = false;
};

// A tracker on pose_detection.tflite and pose_landmark_full.tflite of `model_folder`. Fails with
// RuntimeError naming a model file that is missing or damaged.
std::unique_ptr<PoseTracker> make_pose_tracker(const std::filesystem::path& model_folder,
                                               const PoseTrackerOptions& options, int thread_count);

}  // namespace corvalo::body_tracking
