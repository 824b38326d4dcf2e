#include <algorithm>

#include "hand_module/tracking/hand_tracker.hpp"

namespace corvalo::hand_tracking {

std::unique_ptr<HandTracker> make_hand_tracker(const std::filesystem::path& model_folder,
                                               const HandTrackerOptions& options, int thread_count) {
    const std::string landmark_model = (model_folder / "hand_landmark_full.tflite").string();
    const HandLandmarkEstimatorFactory make_estimator = [landmark_model, thread_count] {
        return std::make_unique<HandLandmarkModel>(landmark_model, thread_count);
    };
    return std::make_unique<HandTracker>(
        std::make_unique<PalmDetectionModel>((model_folder / "palm_detection_full.tflite").string(), thread_count,
                                             options.min_detection_confidence),
        make_estimator, options, std::clamp(options.max_num_hands, 1, std::max(1, thread_count)));
}

}  // namespace corvalo::hand_tracking
