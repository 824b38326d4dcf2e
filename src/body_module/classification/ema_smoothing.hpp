#pragma once
// EMASmoothing: exponentially weighted average of the newest classification results.

#include <deque>
#include <map>
#include <string>

#include "body_module/classification/pose_classification.hpp"

namespace corvalo {

using SmoothedVotes = std::map<std::string, double>;

class EMASmoothing {
public:
    EMASmoothing();

    // Adds `data` as the newest entry of the window (the oldest beyond window_size dropped) and
    // gives, for every class of the window, the sum over its entries, newest first, of
    // (1 - alpha)^i times its value (0 when absent) divided by the sum of those weights.
    SmoothedVotes operator()(const PoseVotes& data);

    const int window_size;
    const double alpha;
    std::deque<PoseVotes> window_data;
};

}  // namespace corvalo
