#include <algorithm>
#include <memory>
#include <mutex>

#include "hand_module/tracking/hand_tracker.hpp"

namespace corvalo::hand_tracking {

std::unique_ptr<HandTracker> make_hand_tracker(const std::filesystem::path& model_folder,
                                               const HandTrackerOptions& options, int thread_count) {
    const std::string landmark_model = (model_folder / "hand_landmark_full.tflite").string();
    // The first lane's model picks the runtime by timing; every other lane takes the same one, so
    // all lanes give the same landmarks for the same region.
    struct LaneRuntime {
        std::mutex lock;
        inference::Runtime runtime = inference::Runtime::cheapest;
    };
    const HandLandmarkEstimatorFactory make_estimator = [landmark_model, thread_count,
                                                         shared = std::make_shared<LaneRuntime>()] {
        const std::lock_guard<std::mutex> hold(shared->lock);
        auto model = std::make_unique<HandLandmarkModel>(landmark_model, thread_count, shared->runtime);
        shared->runtime = model->runtime();
        return model;
    };
    return std::make_unique<HandTracker>(
        std::make_unique<PalmDetectionModel>((model_folder / "palm_detection_full.tflite").string(), thread_count,
                                             options.min_detection_confidence),
        make_estimator, options, std::clamp(options.max_num_hands, 1, std::max(1, thread_count)));
}

}  // namespace corvalo::hand_tracking
