/*
 * Geometry on rectangles whose position and size are fractions of the frame. Equal fractions along
 * x and y are different lengths in a frame that is not square, so angles, rotated shifts and
 * squaring are worked out in pixels and converted back. The frame's width and height must
 * therefore not be zero.
 */
#include "hand_module/tracking/normalized_rect.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvalo::hand_tracking {

float normalize_radians(float angle) {
    constexpr float two_pi = 2.f * std::numbers::pi_v<float>;
    // Takes off whole turns: for 3/2 pi the floor is of 1.25, so one turn goes and -pi/2 is left.
    return angle - two_pi * std::floor((angle + std::numbers::pi_v<float>) / two_pi);
}

float rotation_to_upright(Point2 start, Point2 end, FrameSize frame) {
    constexpr float target_angle = std::numbers::pi_v<float> / 2.f;
    const float dx = (end.x - start.x) * static_cast<float>(frame.width);
    const float dy = (end.y - start.y) * static_cast<float>(frame.height);
    // Image y points down, hence -dy. A point straight above the start gives atan2 = pi/2 and
    // rotation 0; one straight to the right gives 0 and rotation pi/2.
    return normalize_radians(target_angle - std::atan2(-dy, dx));
}

NormalizedRect transform_rect(const NormalizedRect& rect, const RectTransformation& t, FrameSize frame) {
    const float frame_w = static_cast<float>(frame.width);
    const float frame_h = static_cast<float>(frame.height);
    NormalizedRect out = rect;
    float width = rect.width;
    float height = rect.height;
    if (rect.rotation == 0.f) {
        out.x_center += width * t.shift_x;
        out.y_center += height * t.shift_y;
    } else {
        const float c = std::cos(rect.rotation);
        const float s = std::sin(rect.rotation);
        // Rotating the fractions themselves would skew the shift unless the frame is square.
        const float shift_px_x = frame_w * width * t.shift_x;
        const float shift_px_y = frame_h * height * t.shift_y;
        out.x_center += (shift_px_x * c - shift_px_y * s) / frame_w;
        out.y_center += (shift_px_x * s + shift_px_y * c) / frame_h;
    }
    // Comes after the shift, whose fractions refer to the original sides. In a 640 x 480 frame,
    // 0.2 x 0.2 is 128 x 96 pixels and becomes 0.2 x 0.267, 128 pixels each way.
    if (t.square_long) {
        const float long_side = std::max(width * frame_w, height * frame_h);
        width = long_side / frame_w;
        height = long_side / frame_h;
    }
    out.width = width * t.scale_x;
    out.height = height * t.scale_y;
    return out;
}

float axis_aligned_iou(const NormalizedRect& a, const NormalizedRect& b) {
    const float ax0 = a.x_center - a.width / 2.f, ax1 = ax0 + a.width;
    const float ay0 = a.y_center - a.height / 2.f, ay1 = ay0 + a.height;
    const float bx0 = b.x_center - b.width / 2.f, bx1 = bx0 + b.width;
    const float by0 = b.y_center - b.height / 2.f, by1 = by0 + b.height;
    const float ix = std::min(ax1, bx1) - std::max(ax0, bx0);
    const float iy = std::min(ay1, by1) - std::max(ay0, by0);
    if (!(ix > 0.f && iy > 0.f)) return 0.f;
    const float intersection = ix * iy;
    const float union_area = a.width * a.height + b.width * b.height - intersection;
    return union_area > 0.f ? intersection / union_area : 0.f;
}

}  // namespace corvalo::hand_tracking
