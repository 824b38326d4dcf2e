/*
 * Resizes by precomputing, for each output row and column, which two input lines to blend and how,
 * then applying those tables to every image and channel. The constructor does the coordinate
 * arithmetic once; run only reads the tables and the two stored buffers, so it can be repeated as
 * the input's contents change.
 */
#include "inference/bilinear_resize.hpp"

#include <algorithm>
#include <cmath>

namespace corvalo::inference {

// Initialisation follows the members' declaration order: row_size_ needs channels_, and
// image_size_ needs row_size_.
BilinearResize::BilinearResize(const std::vector<int>& input_shape, const std::vector<int>& output_shape,
                               bool align_corners, const float* input, float* output)
    : rows_(taps(input_shape[1], output_shape[1], align_corners)),
      columns_(taps(input_shape[2], output_shape[2], align_corners)),
      batches_(static_cast<std::size_t>(input_shape[0])),
      channels_(static_cast<std::size_t>(input_shape[3])),
      row_size_(static_cast<std::size_t>(input_shape[2]) * channels_),
      image_size_(static_cast<std::size_t>(input_shape[1]) * row_size_),
      input_(input),
      output_(output) {}

// Growing 4 to 8 without align_corners gives scale 0.5; output 7 lands at 3.5, so low and high are
// both 3 and the edge value repeats. With align_corners a single output pixel takes scale 0,
// avoiding a division by zero.
std::vector<BilinearResize::Tap> BilinearResize::taps(int in_size, int out_size, bool align_corners) {
    const float scale = align_corners ? (out_size > 1 ? static_cast<float>(in_size - 1) / static_cast<float>(out_size - 1) : 0.0f)
                                      : static_cast<float>(in_size) / static_cast<float>(out_size);
    // in_size must be at least 1, or this wraps round to a huge index.
    const auto last = static_cast<std::size_t>(in_size - 1);
    std::vector<Tap> result;
    for (int i = 0; i < out_size; ++i) {
        const float position = static_cast<float>(i) * scale;
        const float floor = std::floor(position);
        const std::size_t low = std::min(static_cast<std::size_t>(floor), last);
        result.push_back({low, std::min(low + 1, last), position - floor});
    }
    return result;
}

// Output is written strictly in sequence, so the loops must stay nested as batch, row, column,
// channel.
void BilinearResize::run() const {
    float* out = output_;
    for (std::size_t n = 0; n < batches_; ++n) {
        const float* image = input_ + n * image_size_;
        for (const Tap& row : rows_) {
            const float* top_row = image + row.low * row_size_;
            const float* bottom_row = image + row.high * row_size_;
            for (const Tap& column : columns_) {
                for (std::size_t c = 0; c < channels_; ++c) {
                    // Blends along the columns first, then between the rows: 10 and 20 above 30
                    // and 40, with column weight 0.5 and row weight 0.25, give 15 and 35, then 20.
                    const float top_left = top_row[column.low * channels_ + c];
                    const float bottom_left = bottom_row[column.low * channels_ + c];
                    const float top = top_left + (top_row[column.high * channels_ + c] - top_left) * column.weight;
                    const float bottom = bottom_left + (bottom_row[column.high * channels_ + c] - bottom_left) * column.weight;
                    *out++ = top + (bottom - top) * row.weight;
                }
            }
        }
    }
}

}  // namespace corvalo::inference
