#pragma once
// SSD anchors of a single-shot detector with fixed-size anchors.

#include <vector>

namespace corvalo::hand_tracking {

struct Anchor {
    float x_center = 0.f;
    float y_center = 0.f;
    float width = 1.f;
    float height = 1.f;
};

struct SsdAnchorOptions {
    int input_width = 0;
    int input_height = 0;
    float anchor_offset_x = 0.5f;
    float anchor_offset_y = 0.5f;
    // One stride per layer; consecutive layers with the same stride share one grid.
    std::vector<int> strides;
    // Anchors per cell and layer besides the interpolated one.
    int aspect_ratio_count = 1;
};

// The palm detector's anchors: 192 x 192 input, strides 8, 16, 16, 16 (2016 anchors).
SsdAnchorOptions palm_anchor_options();

// Anchors ordered grid by grid, then row, column and anchor within a cell; every anchor has width
// and height 1.
std::vector<Anchor> generate_ssd_anchors(const SsdAnchorOptions& options);

}  // namespace corvalo::hand_tracking
