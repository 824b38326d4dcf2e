#pragma once
// HandLandmarkDetector: MediaPipe's hand tracking on each frame, stored as 16 named hand landmarks
// and the derived palm centre and palm normal under the hand's label "Left" or "Right".

#include <memory>
#include <string>
#include <vector>

#include "core/landmark_detector.hpp"
#include "core/ordered_map.hpp"
#include "hand_module/tracking/hand_tracker.hpp"

namespace corvalo {

// The names of the 18 landmarks stored for each hand, in storing order.
const std::vector<std::string>& hand_landmark_names();

class HandLandmarkDetector : public LandmarkDetector {
public:
    // Reads modules/hand/min_detection_confidence, min_tracking_confidence and max_num_hands (in
    // this order) and loads the full palm and hand models from ml_models/hand in the data folder.
    // Fails naming the key of a missing or unusable value, or the model file that is missing or
    // damaged.
    HandLandmarkDetector();
    // Test seam: runs on the given tracker.
    explicit HandLandmarkDetector(std::unique_ptr<hand_tracking::HandTracker> hands);

    // For each hand found, in the tracker's order, stores its 18 landmarks under its label; a later
    // hand of the same label replaces the values of an earlier one. The image is left unchanged.
    void get_raw_data(RawData& raw_data, const cv::Mat& image) override;

private:
    void _add_base_landmarks(RawData& raw_data, const std::string& bodypart_name,
                             const hand_tracking::HandLandmarks& landmarks) const;
    void _add_derived_landmarks(RawData& raw_data, const std::string& bodypart_name) const;
    void _add_palm_center(RawData& raw_data, const std::string& bodypart_name) const;
    void _add_palm_normal(RawData& raw_data, const std::string& bodypart_name) const;

    std::unique_ptr<hand_tracking::HandTracker> hands;
    OrderedMap<int, std::string> landmark_names;
};

}  // namespace corvalo
