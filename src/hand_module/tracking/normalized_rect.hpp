#pragma once
// A rotated rectangle in frame-normalised units and the geometry steps that make and compare them.

#include "hand_module/tracking/frame_size.hpp"

namespace corvalo::hand_tracking {

// Centre and size as fractions of the frame's width and height; rotation clockwise in radians
// (image y pointing down).
struct NormalizedRect {
    float x_center = 0.f;
    float y_center = 0.f;
    float width = 0.f;
    float height = 0.f;
    float rotation = 0.f;
};

struct Point2 {
    float x = 0.f;
    float y = 0.f;
};

// The angle wrapped into [-pi, pi).
float normalize_radians(float angle);

// Rotation that turns the direction from `start` to `end` (normalised points) upright in a crop;
// the direction is measured in pixels of the frame.
float rotation_to_upright(Point2 start, Point2 end, FrameSize frame);

struct RectTransformation {
    float scale_x = 1.f;
    float scale_y = 1.f;
    // Fractions of the rectangle's own width and height, along its rotated axes.
    float shift_x = 0.f;
    float shift_y = 0.f;
    // Make the rectangle square in pixels, with the longer side.
    bool square_long = false;
};

// Shifts, then squares, then scales the rectangle, in this order; rotation is kept.
NormalizedRect transform_rect(const NormalizedRect& rect, const RectTransformation& transformation, FrameSize frame);

// Intersection over union of the two rectangles taken axis-aligned (rotation ignored); 0 when they
// do not overlap or the union is empty.
float axis_aligned_iou(const NormalizedRect& a, const NormalizedRect& b);

}  // namespace corvalo::hand_tracking
