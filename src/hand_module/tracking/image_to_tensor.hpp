#pragma once
// Samples a rotated region of a BGR frame into a float RGB tensor, as the detectors expect it.

#include <opencv2/core.hpp>

#include "hand_module/tracking/letterbox_removal.hpp"
#include "hand_module/tracking/normalized_rect.hpp"

namespace corvalo::hand_tracking {

enum class TensorBorder { zero, replicate };

struct TensorSpec {
    int width = 0;
    int height = 0;
    // Grow the region to the tensor's aspect ratio (centred) instead of stretching it.
    bool keep_aspect_ratio = true;
    TensorBorder border = TensorBorder::replicate;
};

// Fills `tensor` (height x width x 3 floats, RGB, values in [0, 1]) with the region of the 8-bit
// BGR frame, sampled bilinearly at pixel centres; pixels outside the frame follow `border`. The frame is unchanged;
// a frame that is empty or not 8-bit with 3 channels is refused with a ValueError.
// Returns the padding that the letterbox added (zero for a region of the tensor's aspect ratio).
LetterboxPadding image_to_tensor(const cv::Mat& bgr_frame, const NormalizedRect& region, const TensorSpec& spec,
                                 float* tensor);

// The region covering the whole frame, unrotated.
NormalizedRect whole_frame();

}  // namespace corvalo::hand_tracking
