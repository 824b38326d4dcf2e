#pragma once
// Refines crop-normalised landmarks with the landmark model's heatmap.

#include "body_module/tracking/pose_landmarks.hpp"

namespace corvalo::body_tracking {

struct HeatmapRefinement {
    int width = 64;
    int height = 64;
    int kernel_size = 7;
    float min_confidence_to_refine = 0.5f;
};

// `heatmap` holds height x width x 39 logits (HWC). Each landmark whose truncated cell lies on the
// heatmap is moved to the confidence-weighted mean cell (cell indices, no half-cell offset) of the
// kernel around it, clipped to the heatmap, when the largest sigmoid confidence there is at least
// min_confidence_to_refine. The row is tested against the width, as in MediaPipe's builds of
// early 2023, so a row just below the heatmap may still be refined from its last rows. z,
// visibility and presence are kept.
void refine_from_heatmap(ModelLandmarks& landmarks, const float* heatmap, const HeatmapRefinement& options);

}  // namespace corvalo::body_tracking
