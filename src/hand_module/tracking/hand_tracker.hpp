#pragma once
// MediaPipe's Hands solution in video mode: palm detection while fewer hands are tracked than
// allowed, landmarks on each hand's crop, and each hand's next crop from its landmarks. The tracked
// hands' landmarks run beside palm detection and beside each other.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "hand_module/tracking/hand_landmark_estimator.hpp"
#include "hand_module/tracking/landmark_lanes.hpp"
#include "hand_module/tracking/palm_detector.hpp"

namespace corvalo::hand_tracking {

struct HandTrackerOptions {
    int max_num_hands = 2;
    float min_detection_confidence = 0.5f;
    float min_tracking_confidence = 0.5f;
};

struct TrackedHand {
    HandLandmarks landmarks;
    std::string handedness;
    float handedness_score = 0.f;
    NormalizedRect region;  // the crop the landmarks came from
};

class HandTracker {
public:
    // Needs both stages, max_num_hands of at least 1 and landmark_lanes of at least 1: the number
    // of landmark estimators from `make_estimator` that may run at once (see LandmarkLanes).
    HandTracker(std::unique_ptr<PalmDetector> palm_detector, const HandLandmarkEstimatorFactory& make_estimator,
                const HandTrackerOptions& options, int landmark_lanes = 1);

    // The hands in this 8-bit BGR frame (unchanged; refused with ValueError when it is empty or not
    // 8-bit with 3 channels), in the order MediaPipe gives them: hands from new palm detections
    // first, then tracked hands. Hands whose presence is not above min_tracking_confidence, or whose
    // landmarks are not all finite, are left out and not tracked further; a crop without a finite
    // centre and a positive size is skipped.
    std::vector<TrackedHand> process(const cv::Mat& bgr_frame);

    // Forgets the tracked hands: the next frame is searched from scratch.
    void reset();

    // Whether the last process() ran the palm detector.
    bool detection_ran() const { return detection_ran_; }

private:
    std::vector<NormalizedRect> detected_regions(const cv::Mat& rgb_picture, FrameSize frame);

    HandTrackerOptions options_;
    std::unique_ptr<PalmDetector> palm_detector_;
    LandmarkLanes landmark_lanes_;
    std::vector<NormalizedRect> tracked_regions_;
    bool detection_ran_ = false;
};

// A tracker on the full palm detection and hand landmark models of `model_folder`
// (palm_detection_full.tflite, hand_landmark_full.tflite), with as many landmark lanes as hands
// allowed, at most `thread_count`. Fails with RuntimeError naming a model file that is missing or
// damaged.
std::unique_ptr<HandTracker> make_hand_tracker(const std::filesystem::path& model_folder,
                                               const HandTrackerOptions& options, int thread_count);

}  // namespace corvalo::hand_tracking
