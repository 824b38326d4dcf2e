#pragma once
// Landmark estimators that run beside each other: one on the calling thread, the others each on a
// worker thread of its own.

#include <functional>
#include <memory>
#include <span>
#include <vector>

#include <opencv2/core.hpp>

#include "hand_module/tracking/hand_landmark_estimator.hpp"
#include "hand_module/tracking/worker_thread.hpp"

namespace corvalo::hand_tracking {

using HandLandmarkEstimatorFactory = std::function<std::unique_ptr<HandLandmarkEstimator>()>;

class LandmarkLanes {
public:
    // `lane_count` estimators from `make`: lane 0 made here for the calling thread, each other one
    // made, run and destroyed on its own worker thread (oneDNN wants a primitive executed on the
    // thread that created it). Needs lane_count of at least 1 and estimators that are not null;
    // rethrows what `make` throws.
    LandmarkLanes(const HandLandmarkEstimatorFactory& make, int lane_count);
    ~LandmarkLanes();
    LandmarkLanes(const LandmarkLanes&) = delete;
    LandmarkLanes& operator=(const LandmarkLanes&) = delete;

    int lane_count() const { return static_cast<int>(workers_.size()) + 1; }

    // Estimates regions[i] of `picture` into results[i] on lane (first_lane + i) % lane_count: the
    // worker lanes' runs are queued into `pending`, then the calling thread's runs are done before
    // this returns. `picture`, `results` and the estimators' answers must outlive `pending`'s wait.
    void estimate(const cv::Mat& picture, std::span<const NormalizedRect> regions, std::span<HandEstimate> results,
                  int first_lane, PendingTasks& pending);

private:
    struct WorkerLane;

    std::unique_ptr<HandLandmarkEstimator> caller_estimator_;
    std::vector<std::unique_ptr<WorkerLane>> workers_;
};

}  // namespace corvalo::hand_tracking
