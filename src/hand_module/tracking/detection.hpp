#pragma once
// One palm detection: a box and keypoints in normalised units, and its score.

#include <vector>

#include "hand_module/tracking/normalized_rect.hpp"

namespace corvalo::hand_tracking {

struct Detection {
    float xmin = 0.f;
    float ymin = 0.f;
    float width = 0.f;
    float height = 0.f;
    float score = 0.f;
    std::vector<Point2> keypoints;
};

}  // namespace corvalo::hand_tracking
