#pragma once
// Weighted non-max suppression of detections.

#include <vector>

#include "hand_module/tracking/detection.hpp"

namespace corvalo::hand_tracking {

// Intersection over union of the two boxes; 0 when they do not overlap or the union is empty.
float box_iou(const Detection& a, const Detection& b);

// Repeatedly takes the best-scored remaining detection as seed; its cluster is every remaining
// detection (the seed included) whose IoU with the seed exceeds `min_suppression_threshold`. Each
// cluster gives one detection: box corners and keypoints averaged with the scores as weights, and
// the seed's score. The result is ordered by seed score, best first.
std::vector<Detection> weighted_non_max_suppression(std::vector<Detection> detections, float min_suppression_threshold);

}  // namespace corvalo::hand_tracking
