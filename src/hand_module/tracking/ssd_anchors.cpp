/*
 * Lays the anchor centres of a detector out as a flat list. Runs of layers with equal stride are
 * joined into one grid, and each grid's cells are walked row by row. The position in the list is
 * what ties an anchor to a row of the model's output, so the order of the loops must stay.
 */
#include "hand_module/tracking/ssd_anchors.hpp"

#include <cmath>

namespace corvalo::hand_tracking {

SsdAnchorOptions palm_anchor_options() {
    SsdAnchorOptions options;
    options.input_width = 192;
    options.input_height = 192;
    options.strides = {8, 16, 16, 16};
    return options;
}

std::vector<Anchor> generate_ssd_anchors(const SsdAnchorOptions& options) {
    std::vector<Anchor> anchors;
    const std::size_t layer_count = options.strides.size();
    std::size_t layer = 0;
    while (layer < layer_count) {
        const int stride = options.strides[layer];
        int anchors_per_cell = 0;
        // Layers of one stride add their anchors to the same cells.
        for (; layer < layer_count && options.strides[layer] == stride; ++layer) {
            // With the palm options each layer adds 2: stride 8 gives 2 per cell, the three layers
            // of stride 16 give 6.
            anchors_per_cell += options.aspect_ratio_count + 1;
        }
        const int grid_h = static_cast<int>(std::ceil(static_cast<float>(options.input_height) / stride));
        const int grid_w = static_cast<int>(std::ceil(static_cast<float>(options.input_width) / stride));
        for (int y = 0; y < grid_h; ++y) {
            for (int x = 0; x < grid_w; ++x) {
                // The offset of 0.5 puts the centre mid-cell: the first of 24 columns lies at 0.5
                // / 24, about 0.021.
                const Anchor anchor{(static_cast<float>(x) + options.anchor_offset_x) / static_cast<float>(grid_w),
                                    (static_cast<float>(y) + options.anchor_offset_y) / static_cast<float>(grid_h), 1.f,
                                    1.f};
                anchors.insert(anchors.end(), anchors_per_cell, anchor);
            }
        }
    }
    return anchors;
}

}  // namespace corvalo::hand_tracking
