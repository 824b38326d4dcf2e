#include "hand_module/tracking/hand_tracker.hpp"

#include <algorithm>
#include <cmath>

#include "core/errors.hpp"
#include "hand_module/tracking/hand_roi.hpp"
#include "hand_module/tracking/image_to_tensor.hpp"
#include "hand_module/tracking/rect_association.hpp"

namespace corvalo::hand_tracking {
namespace {

constexpr float min_association_similarity = 0.5f;

bool all_finite(const HandLandmarks& landmarks) {
    return std::all_of(landmarks.begin(), landmarks.end(), [](const Landmark& l) {
        return std::isfinite(l.x) && std::isfinite(l.y) && std::isfinite(l.z);
    });
}

// A crop with a finite centre and rotation and a positive size.
bool usable(const NormalizedRect& r) {
    return std::isfinite(r.x_center) && std::isfinite(r.y_center) && std::isfinite(r.rotation) && r.width > 0.f &&
           r.height > 0.f && std::isfinite(r.width) && std::isfinite(r.height);
}

}  // namespace

HandTracker::HandTracker(std::unique_ptr<PalmDetector> palm_detector,
                         std::unique_ptr<HandLandmarkEstimator> landmark_estimator, const HandTrackerOptions& options)
    : palm_detector_(std::move(palm_detector)), landmark_estimator_(std::move(landmark_estimator)), options_(options) {
    if (!palm_detector_ || !landmark_estimator_) throw ValueError("The hand tracker needs both of its models");
    if (options_.max_num_hands < 1) throw ValueError("The hand tracker needs max_num_hands of at least 1");
}

std::vector<NormalizedRect> HandTracker::detected_regions(const cv::Mat& rgb_picture, FrameSize frame) {
    std::vector<Detection> palms = palm_detector_->detect(rgb_picture);
    if (palms.size() > static_cast<std::size_t>(options_.max_num_hands)) {
        palms.resize(static_cast<std::size_t>(options_.max_num_hands));
    }
    std::vector<NormalizedRect> regions;
    for (const Detection& palm : palms) {
        const NormalizedRect region = palm_detection_to_roi(palm, frame);
        if (usable(region)) regions.push_back(region);
    }
    return regions;
}

std::vector<TrackedHand> HandTracker::process(const cv::Mat& bgr_frame) {
    const cv::Mat rgb_picture = normalized_rgb(bgr_frame);
    const FrameSize frame{bgr_frame.cols, bgr_frame.rows};
    detection_ran_ = tracked_regions_.size() < static_cast<std::size_t>(options_.max_num_hands);
    const std::vector<NormalizedRect> detected =
        detection_ran_ ? detected_regions(rgb_picture, frame) : std::vector<NormalizedRect>{};
    const std::vector<NormalizedRect> regions = associate_rects(detected, tracked_regions_, min_association_similarity);

    std::vector<TrackedHand> hands;
    tracked_regions_.clear();
    for (const NormalizedRect& region : regions) {
        HandEstimate estimate = landmark_estimator_->estimate(rgb_picture, region);
        if (!(estimate.presence > options_.min_tracking_confidence) || !all_finite(estimate.landmarks)) continue;
        const NormalizedRect next_region = hand_landmarks_to_roi(estimate.landmarks, frame);
        if (usable(next_region)) tracked_regions_.push_back(next_region);
        hands.push_back({estimate.landmarks, std::move(estimate.handedness), estimate.handedness_score, region});
    }
    return hands;
}

void HandTracker::reset() {
    tracked_regions_.clear();
    detection_ran_ = false;
}

}  // namespace corvalo::hand_tracking
