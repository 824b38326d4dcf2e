#pragma once
// BodyLandmarkDetector: MediaPipe's pose tracking on each frame, stored under "body" in frame
// pixels: the 33 body landmarks when an ankle is visible, otherwise the five extremities.

#include <memory>
#include <string>

#include "body_module/tracking/pose_tracker.hpp"
#include "core/landmark_detector.hpp"
#include "core/ordered_map.hpp"

namespace corvalo {

// Landmark name -> index in the pose solution's result: the 33 names under the solution's own
// side labels, and the five extremities (nose, wrists, ankles) with the sides swapped.
const OrderedMap<std::string, int>& body_landmark_indices();
const OrderedMap<std::string, int>& extremity_landmark_indices();

class BodyLandmarkDetector : public LandmarkDetector {
public:
    // Loads the pose detection and full pose landmark models from ml_models/pose in the data
    // folder, with detection and tracking confidences 0.6 and landmark smoothing. Fails with
    // RuntimeError naming a model file that is missing or damaged.
    BodyLandmarkDetector();
    // The same on `thread_count` inference threads.
    explicit BodyLandmarkDetector(int thread_count);
    // Test seam: runs on the given tracker.
    explicit BodyLandmarkDetector(std::unique_ptr<body_tracking::PoseTracker> pose);

    // When a body is found, stores under "body" each landmark as [x * width, y * height, z]: all 33
    // when the visibility of the left or the right ankle is above 0.5, else the five extremities.
    // The image is left unchanged.
    void get_raw_data(RawData& raw_data, const cv::Mat& image) override;

private:
    void _add_landmarks(RawData& raw_data, const OrderedMap<std::string, int>& table,
                        const body_tracking::BodyLandmarks& landmarks, const cv::Mat& image) const;

    std::unique_ptr<body_tracking::PoseTracker> _pose;
    OrderedMap<std::string, int> _landmark_index_dict;
    OrderedMap<std::string, int> _extremity_landmark_index_dict;
};

}  // namespace corvalo
