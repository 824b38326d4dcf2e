#pragma once
// Samples a rotated region of a frame into a float RGB tensor, as the detectors expect it.

#include <opencv2/core.hpp>

#include "hand_module/tracking/letterbox_removal.hpp"
#include "hand_module/tracking/normalized_rect.hpp"

namespace corvalo::hand_tracking {

enum class TensorBorder { zero, replicate };

struct TensorLayout {
    int width = 0;
    int height = 0;
    // Grow the region to the tensor's aspect ratio (centred) instead of stretching it.
    bool keep_aspect_ratio = true;
    TensorBorder border = TensorBorder::replicate;
};

// The 8-bit BGR frame as float RGB in [0, 1] (CV_32FC3), the picture the tensors are sampled
// from. The frame is unchanged; one that is empty or not 8-bit with 3 channels is refused with a
// ValueError.
cv::Mat normalized_rgb(const cv::Mat& bgr_frame);

// Fills `tensor` (height x width x 3 floats) with the region of a normalized_rgb picture, sampled
// bilinearly at pixel centres without rounding; pixels outside the picture follow `border` (0 for
// zero). Fails with ValueError for a picture that is not CV_32FC3. Returns the padding that the
// letterbox added (zero for a region of the tensor's aspect ratio).
LetterboxPadding image_to_tensor(const cv::Mat& rgb_picture, const NormalizedRect& region, const TensorLayout& layout,
                                 float* tensor);

// The region covering the whole frame, unrotated.
NormalizedRect whole_frame();

}  // namespace corvalo::hand_tracking
