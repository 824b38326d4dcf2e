#pragma once
// RESIZE_BILINEAR of an NHWC tensor on the host, for the sampling rules that oneDNN lacks.

#include <cstddef>
#include <vector>

namespace corvalo::inference {

class BilinearResize {
public:
    // Samples output pixel i at input position i * (in - 1) / (out - 1) with `align_corners`, at
    // i * in / out otherwise (TensorFlow's legacy rule). Shapes are NHWC with equal N and C; the
    // buffers must outlive this object.
    BilinearResize(const std::vector<int>& input_shape, const std::vector<int>& output_shape, bool align_corners,
                   const float* input, float* output);
    void run() const;

private:
    // The two input indices an output index reads, and the weight of the second.
    struct Tap {
        std::size_t low;
        std::size_t high;
        float weight;
    };
    static std::vector<Tap> taps(int in_size, int out_size, bool align_corners);

    std::vector<Tap> rows_;
    std::vector<Tap> columns_;
    std::size_t batches_;
    std::size_t channels_;
    std::size_t row_size_;    // values of one input row
    std::size_t image_size_;  // values of one input image
    const float* input_;
    float* output_;
};

}  // namespace corvalo::inference
