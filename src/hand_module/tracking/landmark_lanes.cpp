/*
 * Spreads landmark runs over a fixed set of estimators, each tied to one thread. Lane 0 belongs to
 * the caller and lane n to workers_[n - 1]; runs that share a lane follow one another on its
 * estimator. Worker results are ready only after the caller has waited on pending.
 */
#include "hand_module/tracking/landmark_lanes.hpp"

#include "core/errors.hpp"

namespace corvalo::hand_tracking {
namespace {

std::unique_ptr<HandLandmarkEstimator> made(const HandLandmarkEstimatorFactory& make) {
    std::unique_ptr<HandLandmarkEstimator> estimator = make();
    if (!estimator) throw ValueError("The hand tracker's landmark model factory gave no model");
    return estimator;
}

}  // namespace

// An estimator that lives on its worker thread from its making to its destruction.
struct LandmarkLanes::WorkerLane {
    explicit WorkerLane(const HandLandmarkEstimatorFactory& make) {
        // Waiting with get() keeps the captured reference to make valid and passes a failure on to
        // the constructing thread.
        thread.post([this, &make] { estimator = made(make); }).get();
    }
    ~WorkerLane() {
        // wait() does not rethrow, so a failed task cannot throw out of the destructor.
        thread.post([this] { estimator.reset(); }).wait();
    }

    // Declared before the thread, so the thread is destroyed first.
    std::unique_ptr<HandLandmarkEstimator> estimator;
    WorkerThread thread;
};

LandmarkLanes::LandmarkLanes(const HandLandmarkEstimatorFactory& make, int lane_count) {
    if (lane_count < 1) throw ValueError("The hand tracker needs at least one landmark lane");
    caller_estimator_ = made(make);
    for (int lane = 1; lane < lane_count; ++lane) workers_.push_back(std::make_unique<WorkerLane>(make));
}

LandmarkLanes::~LandmarkLanes() = default;

void LandmarkLanes::estimate(const cv::Mat& picture, std::span<const NormalizedRect> regions,
                             std::span<HandEstimate> results, int first_lane, PendingTasks& pending) {
    std::vector<std::size_t> on_caller;
    for (std::size_t i = 0; i < regions.size(); ++i) {
        // With 2 lanes and first_lane 1, regions 0, 1 and 2 go to lanes 1, 0 and 1.
        const std::size_t lane = (static_cast<std::size_t>(first_lane) + i) % static_cast<std::size_t>(lane_count());
        if (lane == 0) {
            on_caller.push_back(i);
            continue;
        }
        HandLandmarkEstimator& estimator = *workers_[lane - 1]->estimator;
        // Copied into the task, while the picture and result are captured by reference.
        const NormalizedRect region = regions[i];
        HandEstimate& result = results[i];
        pending.add(workers_[lane - 1]->thread.post(
            [&estimator, &picture, region, &result] { result = estimator.estimate(picture, region); }));
    }
    // Held back until the workers' runs are queued, so that these do not delay them.
    for (std::size_t i : on_caller) results[i] = caller_estimator_->estimate(picture, regions[i]);
}

}  // namespace corvalo::hand_tracking
