#pragma once
// What every runtime checks of an operator before it builds it; each failure names the operator.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "core/errors.hpp"
#include "inference/constant_folding.hpp"
#include "inference/tflite_model.hpp"

namespace corvalo::inference {

// Padding before and after along one dimension.
struct WindowPadding {
    int before = 0;
    int after = 0;
};

class OperatorChecks {
public:
    OperatorChecks(const TfliteModel& model, const FoldedConstants& constants) : model_(model), constants_(constants) {}

    // The operator that failures name; none names only the model file.
    void check_operator(std::size_t index) { index_ = index; }
    void check_no_operator() { index_ = none; }
    std::size_t checked_operator() const { return index_; }

    RuntimeError fail(const std::string& problem) const;

    const Tensor& tensor(int index) const;
    // Contents of a constant float tensor; fails for a computed one.
    const std::vector<float>& constant(int index) const;
    std::vector<std::int32_t> int_constant(int index, std::size_t count) const;

    void require(const Operator& op, std::size_t min_inputs, std::size_t max_inputs) const;
    void require_rank(int index, std::size_t rank) const;
    // The runtimes write what the inputs give, so the model's declared output shape must match it.
    void expect_output(const Operator& op, const std::vector<int>& shape) const;

    // Output size and padding of a sliding window along one dimension, by TensorFlow's SAME or VALID rule.
    std::pair<int, WindowPadding> window(Padding padding, int in_size, int stride, int kernel, int dilation) const;
    // Padding of an NHWC window over the operator's input; checks the declared output shape.
    std::pair<WindowPadding, WindowPadding> window_padding(const Operator& op, int kernel_h, int kernel_w, int channels) const;

    // CONV_2D and DEPTHWISE_CONV_2D: an NHWC input, a constant 4-D filter, a bias of the output's
    // channels at most, a sound window and output. The filter's shape, and the groups of a
    // convolution ([out, height, width, in per group]) or the multiplier of a depthwise one
    // ([1, height, width, channels * multiplier]).
    const std::vector<int>& convolution_filter(const Operator& op) const;
    int convolution_groups(const Operator& op) const;
    int depthwise_multiplier(const Operator& op) const;
    // The bias's values, or nullptr when the operator has none.
    const std::vector<float>* bias(const Operator& op, int channels) const;

    void check_max_pool(const Operator& op) const;
    // MEAN over the height and width of an NHWC tensor.
    void check_mean(const Operator& op) const;
    // FULLY_CONNECTED: the rows of `in` values that its input is read as.
    int fully_connected_rows(const Operator& op) const;
    // Per-channel slopes of a PRELU over an NHWC tensor.
    const std::vector<float>& prelu_slopes(const Operator& op) const;
    // PAD: before and after of each dimension.
    std::vector<std::pair<int, int>> paddings(const Operator& op) const;
    void check_reshape(const Operator& op) const;
    // RESIZE_BILINEAR: the output's height and width.
    std::pair<int, int> resize_size(const Operator& op) const;
    // DEPTH_TO_SPACE: the block size.
    int depth_to_space_block(const Operator& op) const;

private:
    static constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
    void check_window(const OperatorOptions& options) const;

    const TfliteModel& model_;
    const FoldedConstants& constants_;
    std::size_t index_ = none;
};

}  // namespace corvalo::inference
