/*
 * Turns a camera frame into model input in two steps: normalized_rgb converts the whole frame
 * once, then image_to_tensor can sample any number of regions from that picture. Each sampling
 * scales the region to pixels, grows it to the tensor's shape if asked, and warps it in a single
 * affine step into the caller's buffer. The picture is only read.
 */
#include "hand_module/tracking/image_to_tensor.hpp"

#include <cmath>
#include <opencv2/imgproc.hpp>

#include "core/errors.hpp"

namespace corvalo::hand_tracking {
namespace {

struct PixelRegion {
    float center_x, center_y, width, height, rotation;
};

// Grows the shorter side about the unchanged centre and records the added share of the tensor on
// each side. Width and height must be positive, as both are divided by.
PixelRegion letterboxed(PixelRegion region, const TensorLayout& layout, LetterboxPadding& padding) {
    if (!layout.keep_aspect_ratio) return region;
    const float tensor_aspect = static_cast<float>(layout.height) / static_cast<float>(layout.width);
    const float region_aspect = region.height / region.width;
    if (tensor_aspect > region_aspect) {
        // A 200 x 100 region for a square tensor has aspect 0.5 against 1, so 0.25 is padded above
        // and below and the height becomes 200.
        const float pad = (1.f - region_aspect / tensor_aspect) / 2.f;
        padding.top = padding.bottom = pad;
        region.height = region.width * tensor_aspect;
    } else {
        // Equal aspects also end here, with a pad of 0 and the width kept up to rounding.
        const float pad = (1.f - tensor_aspect / region_aspect) / 2.f;
        padding.left = padding.right = pad;
        region.width = region.height / tensor_aspect;
    }
    return region;
}

// Maps tensor pixel (u, v) to the frame, sampling at pixel centres on both sides: the centre of
// tensor pixel u lies at (u + 1/2) / W of the region, and frame pixel x covers [x, x + 1) of the
// normalised picture times its width. So a region covering the picture covers exactly its pixels.
cv::Matx23d tensor_to_frame(const PixelRegion& r, const TensorLayout& layout) {
    const double c = std::cos(r.rotation), s = std::sin(r.rotation);
    const double sx = r.width / layout.width, sy = r.height / layout.height;
    // Offset of tensor pixel 0 from the region's centre before turning. For a 448 pixel region and
    // 224 tensor pixels, sx is 2 and ox is -223.
    const double ox = 0.5 * sx - 0.5 * r.width, oy = 0.5 * sy - 0.5 * r.height;
    // OpenCV puts pixel centres at whole numbers, hence the half pixel. With an unrotated centre
    // at 224, the example above samples at 223.5 - 223 = 0.5, midway between frame pixels 0 and 1.
    const double centre_x = r.center_x - 0.5, centre_y = r.center_y - 0.5;
    // clang-format off
    return {c * sx, -s * sy, centre_x + c * ox - s * oy,
            s * sx,  c * sy, centre_y + s * ox + c * oy};
    // clang-format on
}

}  // namespace

NormalizedRect whole_frame() { return {0.5f, 0.5f, 1.f, 1.f, 0.f}; }

cv::Mat normalized_rgb(const cv::Mat& bgr_frame) {
    if (bgr_frame.empty() || bgr_frame.type() != CV_8UC3) {
        throw ValueError("The hand tracker needs an 8-bit BGR frame with 3 channels");
    }
    cv::Mat rgb;
    cv::cvtColor(bgr_frame, rgb, cv::COLOR_BGR2RGB);
    rgb.convertTo(rgb, CV_32FC3, 1.0 / 255.0);
    return rgb;
}

LetterboxPadding image_to_tensor(const cv::Mat& rgb_picture, const NormalizedRect& region, const TensorLayout& layout,
                                 float* tensor) {
    if (rgb_picture.empty() || rgb_picture.type() != CV_32FC3) {
        throw ValueError("Tensors are sampled from a float RGB picture with 3 channels");
    }
    const float frame_w = static_cast<float>(rgb_picture.cols);
    const float frame_h = static_cast<float>(rgb_picture.rows);
    LetterboxPadding padding;
    const PixelRegion pixels = letterboxed({region.x_center * frame_w, region.y_center * frame_h,
                                            region.width * frame_w, region.height * frame_h, region.rotation},
                                           layout, padding);
    // Wraps the caller's memory without copying. Size and type match what warpAffine produces, so
    // it writes there instead of allocating a new buffer.
    cv::Mat output(layout.height, layout.width, CV_32FC3, tensor);
    const int border = layout.border == TensorBorder::zero ? cv::BORDER_CONSTANT : cv::BORDER_REPLICATE;
    // The matrix already maps tensor to frame; without WARP_INVERSE_MAP OpenCV would invert it
    // first.
    cv::warpAffine(rgb_picture, output, cv::Mat(tensor_to_frame(pixels, layout)), output.size(),
                   cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, border, cv::Scalar::all(0));
    return padding;
}

}  // namespace corvalo::hand_tracking
