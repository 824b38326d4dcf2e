#include "hand_module/tracking/hand_tracker.hpp"

namespace corvalo::hand_tracking {

std::unique_ptr<HandTracker> make_hand_tracker(const std::filesystem::path& model_folder,
                                               const HandTrackerOptions& options, int thread_count) {
    return std::make_unique<HandTracker>(
        std::make_unique<PalmDetectionModel>((model_folder / "palm_detection_full.tflite").string(), thread_count,
                                             options.min_detection_confidence),
        std::make_unique<HandLandmarkModel>((model_folder / "hand_landmark_full.tflite").string(), thread_count),
        options);
}

}  // namespace corvalo::hand_tracking
