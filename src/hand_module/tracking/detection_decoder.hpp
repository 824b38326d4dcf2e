#pragma once
// Turns a detector's raw box regressions and score logits into scored detections.

#include <cstddef>
#include <vector>

#include "hand_module/tracking/detection.hpp"
#include "hand_module/tracking/ssd_anchors.hpp"

namespace corvalo::hand_tracking {

// Defaults: the palm detector's.
struct DetectionDecoderOptions {
    int coords_per_box = 18;  // x, y, w, h, then the keypoints' x and y
    int keypoint_count = 7;
    float x_scale = 192.f;
    float y_scale = 192.f;
    float w_scale = 192.f;
    float h_scale = 192.f;
    float score_clipping = 100.f;
    float min_score = 0.5f;
};

// `boxes` holds anchors.size() rows of coords_per_box values, `scores` one logit per anchor.
// Keeps, in anchor order, the detections whose sigmoid score is at least min_score (so not NaN) and
// whose box has a width and height that are not negative (nor NaN). Units are those of the tensor.
std::vector<Detection> decode_detections(const float* boxes, const float* scores, const std::vector<Anchor>& anchors,
                                         const DetectionDecoderOptions& options);

}  // namespace corvalo::hand_tracking
