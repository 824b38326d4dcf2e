#pragma once
// Undoes a letterbox: maps tensor-normalised detections back to the frame's normalised units.

#include <vector>

#include "hand_module/tracking/detection.hpp"

namespace corvalo::hand_tracking {

// Normalised padding that a letterbox added on each side of the tensor.
struct LetterboxPadding {
    float left = 0.f;
    float top = 0.f;
    float right = 0.f;
    float bottom = 0.f;
};

// Boxes and keypoints of `detections`, rescaled in place from the padded tensor to the picture.
void remove_letterbox(std::vector<Detection>& detections, const LetterboxPadding& padding);

}  // namespace corvalo::hand_tracking
