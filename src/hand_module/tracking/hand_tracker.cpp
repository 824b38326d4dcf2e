/*
 * Carries hands from frame to frame: process() estimates landmarks in the regions left by the
 * previous call, searches for palms when there are fewer regions than allowed hands, and stores
 * the next regions. Worker lanes may write into the result vectors until pending has finished, so
 * the order of steps and the lifetimes in process() matter. Calls must come one at a time and in
 * frame order, since they share tracked_regions_.
 */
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
    // NaN sizes fail the comparison with 0, but infinite ones pass it and need the isfinite
    // checks.
    return std::isfinite(r.x_center) && std::isfinite(r.y_center) && std::isfinite(r.rotation) && r.width > 0.f &&
           r.height > 0.f && std::isfinite(r.width) && std::isfinite(r.height);
}

// Called from the initializer list, so a bad count is refused before any landmark model is made.
const HandTrackerOptions& checked(const HandTrackerOptions& options) {
    if (options.max_num_hands < 1) throw ValueError("The hand tracker needs max_num_hands of at least 1");
    return options;
}

}  // namespace

HandTracker::HandTracker(std::unique_ptr<PalmDetector> palm_detector, const HandLandmarkEstimatorFactory& make_estimator,
                         const HandTrackerOptions& options, int landmark_lanes)
    : options_(checked(options)),
      palm_detector_(std::move(palm_detector)),
      landmark_lanes_(make_estimator, landmark_lanes) {
    if (!palm_detector_) throw ValueError("The hand tracker needs both of its models");
}

std::vector<NormalizedRect> HandTracker::detected_regions(const cv::Mat& rgb_picture, FrameSize frame) {
    std::vector<Detection> palms = palm_detector_->detect(rgb_picture);
    // Keeps the first palms in the order the detector gives them, before any region is computed.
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

    // The association keeps the same tracked regions with or without detections, after the new
    // ones: their landmarks need not wait for palm detection, which runs on this thread meanwhile.
    const std::vector<NormalizedRect> tracked = associate_rects({}, tracked_regions_, min_association_similarity);
    // Sized before anything is queued: the tasks hold references to the elements, which a later
    // resize would invalidate.
    std::vector<HandEstimate> tracked_estimates(tracked.size());
    std::vector<NormalizedRect> fresh;
    std::vector<HandEstimate> fresh_estimates;
    {
        // Declared after the picture and both result vectors, so it is destroyed before them even
        // when detection throws.
        PendingTasks pending;
        // Starting at lane 1 leaves this thread free for palm detection. With a single lane the
        // index wraps to 0, and the tracked hands run here before detection.
        landmark_lanes_.estimate(rgb_picture, tracked, tracked_estimates, detection_ran_ ? 1 : 0, pending);
        if (detection_ran_) {
            const std::vector<NormalizedRect> regions =
                associate_rects(detected_regions(rgb_picture, frame), tracked_regions_, min_association_similarity);
            // New regions come first, so cutting off the tracked tail leaves them: 3 regions with
            // 1 tracked give 2 fresh ones.
            fresh.assign(regions.begin(), regions.end() - static_cast<std::ptrdiff_t>(tracked.size()));
            fresh_estimates.resize(fresh.size());
            landmark_lanes_.estimate(rgb_picture, fresh, fresh_estimates, 0, pending);
        }
        pending.finish();
    }

    std::vector<TrackedHand> hands;
    // Replaced only now, so an exception during detection leaves the previous regions in place.
    tracked_regions_.clear();
    const auto keep = [&](const NormalizedRect& region, HandEstimate& estimate) {
        // Written as a negated comparison so that a NaN presence is dropped too.
        if (!(estimate.presence > options_.min_tracking_confidence) || !all_finite(estimate.landmarks)) return;
        const NormalizedRect next_region = hand_landmarks_to_roi(estimate.landmarks, frame);
        // A hand without a usable next region is still reported, but has to be detected again to
        // be followed.
        if (usable(next_region)) tracked_regions_.push_back(next_region);
        hands.push_back({estimate.landmarks, std::move(estimate.handedness), estimate.handedness_score, region});
    };
    for (std::size_t i = 0; i < fresh.size(); ++i) keep(fresh[i], fresh_estimates[i]);
    for (std::size_t i = 0; i < tracked.size(); ++i) keep(tracked[i], tracked_estimates[i]);
    return hands;
}

// With no regions left and max_num_hands at least 1, the next process() is sure to run the palm
// detector.
void HandTracker::reset() {
    tracked_regions_.clear();
    detection_ran_ = false;
}

}  // namespace corvalo::hand_tracking
