/*
 * Moves model landmarks towards where the heatmap is confident. For a landmark it takes a window
 * of cells around the current position, averages the cell indices weighted by their sigmoid
 * confidence, and writes x and y back in place as fractions of the map size.
 */
#include "body_module/tracking/heatmap_refinement.hpp"

#include <algorithm>
#include <cmath>

namespace corvalo::body_tracking {
namespace {

float sigmoid(float x) { return 1.f / (1.f + std::exp(-x)); }

}  // namespace

void refine_from_heatmap(ModelLandmarks& landmarks, const float* heatmap, const HeatmapRefinement& options) {
    const int channels = model_landmark_count;
    // A kernel of 7 reaches 3 cells to each side; an even 6 reaches 2, a window of 5.
    const int offset = (options.kernel_size - 1) / 2;
    for (int index = 0; index < channels; ++index) {
        PoseLandmark& landmark = landmarks[static_cast<std::size_t>(index)];
        const float scaled_col = landmark.x * static_cast<float>(options.width);
        const float scaled_row = landmark.y * static_cast<float>(options.height);
        if (!std::isfinite(scaled_col) || !std::isfinite(scaled_row)) continue;
        // Bounds the values before the casts, as converting a float outside int's range is
        // undefined.
        if (std::abs(scaled_col) > 1e6f || std::abs(scaled_row) > 1e6f) continue;
        const int center_col = static_cast<int>(scaled_col);
        const int center_row = static_cast<int>(scaled_row);
        if (center_col < 0 || center_col >= options.width || center_row < 0 || center_col >= options.height) continue;
        const int begin_col = std::max(0, center_col - offset);
        // The end is exclusive and clipped: centre column 1 with offset 3 covers columns 0 to 4.
        const int end_col = std::min(options.width, center_col + offset + 1);
        const int begin_row = std::max(0, center_row - offset);
        const int end_row = std::min(options.height, center_row + offset + 1);
        float sum = 0.f, weighted_col = 0.f, weighted_row = 0.f, max_confidence = 0.f;
        for (int row = begin_row; row < end_row; ++row) {
            for (int col = begin_col; col < end_col; ++col) {
                // Channels are interleaved: the values of all landmarks for one cell lie side by
                // side.
                const float confidence = sigmoid(heatmap[(row * options.width + col) * channels + index]);
                sum += confidence;
                max_confidence = std::max(max_confidence, confidence);
                weighted_col += static_cast<float>(col) * confidence;
                weighted_row += static_cast<float>(row) * confidence;
            }
        }
        // `sum > 0.f` guards the division, since very negative heatmap values give a sigmoid of 0.
        // A sum that is not a number also leaves the landmark unchanged.
        if (max_confidence >= options.min_confidence_to_refine && sum > 0.f) {
            landmark.x = weighted_col / static_cast<float>(options.width) / sum;
            landmark.y = weighted_row / static_cast<float>(options.height) / sum;
        }
    }
}

}  // namespace corvalo::body_tracking
