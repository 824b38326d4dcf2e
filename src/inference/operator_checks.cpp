/*
 * Checks one operator at a time: its tensors, options and declared output shape must agree with
 * each other, and the values worked out on the way (groups, multipliers, padding pairs, row
 * counts) are returned. Failures are thrown through fail, which names the operator index last
 * given to check_operator, so the caller sets that index before checking the next operator.
 * Methods that need a fixed rank check input counts and ranks before they subscript a shape, and
 * the sliding-window operators all pass through window_padding. The model and the folded constants
 * are held by reference and must outlive this object.
 */
#include "inference/operator_checks.hpp"

#include <algorithm>
#include <set>
#include <string>

#include "inference/tensor_buffers.hpp"

namespace corvalo::inference {

RuntimeError OperatorChecks::fail(const std::string& problem) const {
    if (index_ == none) return RuntimeError("Model file " + model_.path + ": " + problem);
    return operator_error(model_, index_, problem);
}

// An omitted optional input is stored as -1, and is stopped here before it becomes a subscript.
// The upper bound is not tested: it relies on the model reader having refused indices at or past
// the tensor count.
const Tensor& OperatorChecks::tensor(int index) const {
    if (index < 0) throw fail("lacks a required input");
    return model_.tensors[index];
}

const std::vector<float>& OperatorChecks::constant(int index) const {
    const auto* data = constants_.find(index);
    if (data == nullptr) throw fail("needs a constant float tensor: " + tensor(index).name);
    return *data;
}

std::vector<std::int32_t> OperatorChecks::int_constant(int index, std::size_t count) const {
    auto values = int32_constant(tensor(index));
    // The count must match exactly, so callers subscript the result without further tests, as
    // resize_size does with its two values.
    if (values.size() != count) throw fail("needs a constant int32 tensor of " + std::to_string(count) + " values: " + tensor(index).name);
    return values;
}

void OperatorChecks::require(const Operator& op, std::size_t min_inputs, std::size_t max_inputs) const {
    // An omitted input stored as -1 still counts towards the size here. Exactly one output is
    // demanded because the later checks read outputs[0] directly.
    if (op.inputs.size() < min_inputs || op.inputs.size() > max_inputs || op.outputs.size() != 1) {
        throw fail("has an unexpected number of inputs or outputs");
    }
}

void OperatorChecks::require_rank(int index, std::size_t rank) const {
    if (tensor(index).shape.size() != rank) {
        throw fail("needs a " + std::to_string(rank) + "-dimensional tensor: " + tensor(index).name);
    }
}

void OperatorChecks::expect_output(const Operator& op, const std::vector<int>& shape) const {
    // Rank counts as well as size: [1, 10] does not match [1, 1, 1, 10], although both hold 10
    // elements.
    if (tensor(op.outputs[0]).shape != shape) throw fail("has an output shape that does not match its inputs");
}

void OperatorChecks::check_window(const OperatorOptions& options) const {
    // The strides are divisors in window, so they must be tested before it runs. The model reader
    // gives a missing stride as 0, which fails here, and a missing dilation as 1.
    if (options.stride_w < 1 || options.stride_h < 1 || options.dilation_w < 1 || options.dilation_h < 1) {
        throw fail("has a stride or dilation below 1");
    }
}

std::pair<int, WindowPadding> OperatorChecks::window(Padding padding, int in_size, int stride, int kernel, int dilation) const {
    // Dilation spreads the kernel's cells apart: a kernel of 3 with dilation 2 spans (3 - 1) * 2 +
    // 1 = 5 input cells.
    const int extent = (kernel - 1) * dilation + 1;
    if (padding == Padding::same) {
        const int out = (in_size + stride - 1) / stride;
        // SAME rounds input / stride up and pads to fit. For input 224, stride 2 and extent 3, the
        // output is 112 and the total is 111 * 2 + 3 - 224 = 1, split as 0 before and 1 after. The
        // total would be negative for extent 1 (222 + 1 - 224 = -1), hence the clamp to 0.
        const int total = std::max((out - 1) * stride + extent - in_size, 0);
        return {out, {total / 2, total - total / 2}};
    }
    if (padding != Padding::valid) throw fail("has an unknown padding " + std::to_string(static_cast<int>(padding)));
    if (in_size < extent) throw fail("has a window larger than its input");
    // VALID drops the cells that fill no whole window: input 8, extent 3 and stride 2 give 5 / 2 +
    // 1 = 3 outputs, with no padding.
    return {(in_size - extent) / stride + 1, {}};
}

std::pair<WindowPadding, WindowPadding> OperatorChecks::window_padding(const Operator& op, int kernel_h, int kernel_w,
                                                                       int channels) const {
    const auto& input = tensor(op.inputs[0]).shape;
    const auto& o = op.options;
    const auto [out_h, pad_h] = window(o.padding, input[1], o.stride_h, kernel_h, o.dilation_h);
    const auto [out_w, pad_w] = window(o.padding, input[2], o.stride_w, kernel_w, o.dilation_w);
    // The window does not determine the channel count, so each caller passes the one its operator
    // produces. Some callers ignore the returned padding and come here only for this shape check.
    expect_output(op, {input[0], out_h, out_w, channels});
    return {pad_h, pad_w};
}

const std::vector<int>& OperatorChecks::convolution_filter(const Operator& op) const {
    require(op, 2, 3);
    require_rank(op.inputs[0], 4);
    require_rank(op.inputs[1], 4);
    check_window(op.options);
    // Called only for its failure: a filter computed at run time has no folded constant and is
    // refused here.
    constant(op.inputs[1]);
    return tensor(op.inputs[1]).shape;
}

int OperatorChecks::convolution_groups(const Operator& op) const {
    const auto& filter = convolution_filter(op);
    const int input_channels = tensor(op.inputs[0]).shape[3];
    // The last filter dimension is the input channels per group. With 32 input channels and a
    // filter depth of 8 there are 4 groups, so the output channels in filter[0] must be a multiple
    // of 4. The filter depth is tested first because it is the divisor.
    if (filter[3] <= 0 || input_channels % filter[3] != 0 || filter[0] % (input_channels / filter[3]) != 0) {
        throw fail("has a filter that does not match its input channels");
    }
    window_padding(op, filter[1], filter[2], filter[0]);
    return input_channels / filter[3];
}

int OperatorChecks::depthwise_multiplier(const Operator& op) const {
    const auto& filter = convolution_filter(op);
    const int input_channels = tensor(op.inputs[0]).shape[3];
    if (filter[0] != 1 || input_channels <= 0 || filter[3] % input_channels != 0) {
        throw fail("has a filter that does not match its input channels");
    }
    // All output channels sit in the filter's last dimension: 64 there over 32 input channels is a
    // multiplier of 2. The filter decides; a stated multiplier of 0, which is also what a missing
    // one reads as, is not compared.
    const int multiplier = filter[3] / input_channels;
    if (op.options.depth_multiplier != 0 && op.options.depth_multiplier != multiplier) {
        throw fail("has a depth multiplier that does not match its filter");
    }
    window_padding(op, filter[1], filter[2], filter[3]);
    return multiplier;
}

const std::vector<float>* OperatorChecks::bias(const Operator& op, int channels) const {
    // A bias can be absent in two ways: only two inputs are listed, or the third is -1. The
    // pointer returned otherwise refers to the folded constants' own storage.
    if (op.inputs.size() <= 2 || op.inputs[2] < 0) return nullptr;
    const auto& values = constant(op.inputs[2]);
    if (values.size() != static_cast<std::size_t>(channels)) throw fail("has a bias of the wrong size");
    return &values;
}

void OperatorChecks::check_max_pool(const Operator& op) const {
    require(op, 1, 1);
    require_rank(op.inputs[0], 4);
    const auto& options = op.options;
    check_window(options);
    if (options.filter_w < 1 || options.filter_h < 1) throw fail("has a pooling window below 1");
    // Pooling keeps the channel count, so the input's own is expected in the output.
    window_padding(op, options.filter_h, options.filter_w, tensor(op.inputs[0]).shape[3]);
}

void OperatorChecks::check_mean(const Operator& op) const {
    require(op, 2, 2);
    require_rank(op.inputs[0], 4);
    auto axes = int32_constant(tensor(op.inputs[1]));
    // Negative axes count from the end of the four dimensions, so -3 and -2 become 1 and 2.
    // Comparing as sets then makes order and repeats irrelevant.
    for (auto& axis : axes) axis = axis < 0 ? axis + 4 : axis;
    if (std::set<std::int32_t>(axes.begin(), axes.end()) != std::set<std::int32_t>{1, 2}) {
        throw fail("is supported over the height and width axes only");
    }
    const auto& input = tensor(op.inputs[0]).shape;
    expect_output(op, op.options.keep_dims ? std::vector<int>{input[0], 1, 1, input[3]} : std::vector<int>{input[0], input[3]});
}

int OperatorChecks::fully_connected_rows(const Operator& op) const {
    require(op, 2, 3);
    const auto& options = op.options;
    if (options.weights_format != 0) throw fail("with shuffled weights is not supported");
    require_rank(op.inputs[1], 2);
    constant(op.inputs[1]);
    const auto& weights = tensor(op.inputs[1]).shape;  // [out, in]
    const auto& input = tensor(op.inputs[0]).shape;
    const std::size_t count = element_count(tensor(op.inputs[0]));
    if (input.empty() || weights[1] <= 0 || count % static_cast<std::size_t>(weights[1]) != 0) {
        throw fail("has weights that do not match its input");
    }
    // All elements are regrouped into rows as wide as the weights. An input of [2, 7, 7, 64] has
    // 6272 elements, and weights of [10, 3136] read it as 2 rows, for an output of [2, 10].
    const int rows = static_cast<int>(count / static_cast<std::size_t>(weights[1]));
    // The output keeps the input's leading dimensions only with keep_num_dims.
    if (options.keep_num_dims) {
        // When the leading dimensions are kept, the last one alone must equal the weights' width;
        // a total that merely divides evenly is not enough.
        if (input.back() != weights[1]) throw fail("has weights that do not match its input");
        auto shape = input;
        shape.back() = weights[0];
        expect_output(op, shape);
    } else {
        expect_output(op, {rows, weights[0]});
    }
    return rows;
}

const std::vector<float>& OperatorChecks::prelu_slopes(const Operator& op) const {
    require(op, 2, 2);
    require_rank(op.inputs[0], 4);
    const auto& slope_shape = tensor(op.inputs[1]).shape;
    const int channels = tensor(op.inputs[0]).shape[3];
    // Written as d + 1 < size because size() - 1 would wrap round for an empty shape. Slopes of
    // [1, 1, 32] pass for 32 channels; [8, 8, 32] do not.
    for (std::size_t d = 0; d + 1 < slope_shape.size(); ++d) {
        if (slope_shape[d] != 1) throw fail("is supported with per-channel slopes only");
    }
    if (slope_shape.empty() || slope_shape.back() != channels) throw fail("has slopes that do not match its channels");
    expect_output(op, tensor(op.inputs[0]).shape);
    return constant(op.inputs[1]);
}

std::vector<std::pair<int, int>> OperatorChecks::paddings(const Operator& op) const {
    require(op, 2, 2);
    const auto& input = tensor(op.inputs[0]).shape;
    // The values are before/after pairs, dimension by dimension, so a 4-D input needs 8. With [0,
    // 0, 1, 1, 2, 2, 0, 0] the height grows by 2 and the width by 4.
    const auto values = int_constant(op.inputs[1], 2 * input.size());
    std::vector<std::pair<int, int>> result;
    auto padded = input;
    for (std::size_t d = 0; d < input.size(); ++d) {
        if (values[2 * d] < 0 || values[2 * d + 1] < 0) throw fail("has a negative padding");
        result.emplace_back(values[2 * d], values[2 * d + 1]);
        padded[d] += values[2 * d] + values[2 * d + 1];
    }
    expect_output(op, padded);
    return result;
}

void OperatorChecks::check_reshape(const Operator& op) const {
    require(op, 1, 2);
    // Only the element counts are compared. A second input, which may give the new shape, is
    // accepted but not read.
    if (element_count(tensor(op.inputs[0])) != element_count(tensor(op.outputs[0]))) throw fail("changes the number of elements");
}

std::pair<int, int> OperatorChecks::resize_size(const Operator& op) const {
    require(op, 2, 2);
    require_rank(op.inputs[0], 4);
    const auto size = int_constant(op.inputs[1], 2);
    if (size[0] < 1 || size[1] < 1) throw fail("has a size below 1");
    const auto& input = tensor(op.inputs[0]).shape;
    expect_output(op, {input[0], size[0], size[1], input[3]});
    // Each option selects a different mapping from output to input coordinates, so a model may set
    // at most one.
    if (op.options.align_corners && op.options.half_pixel_centers) {
        throw fail("with both align_corners and half_pixel_centers is not supported");
    }
    return {size[0], size[1]};
}

int OperatorChecks::depth_to_space_block(const Operator& op) const {
    require(op, 1, 1);
    require_rank(op.inputs[0], 4);
    const int block = op.options.block_size;
    const auto& input = tensor(op.inputs[0]).shape;
    if (block < 1 || input[3] % (block * block) != 0) throw fail("has a block size that does not divide its channels");
    // Each block * block group of channels becomes a square of pixels: block 2 turns [1, 16, 16,
    // 64] into [1, 32, 32, 16].
    expect_output(op, {input[0], input[1] * block, input[2] * block, input[3] / (block * block)});
    return block;
}

}  // namespace corvalo::inference
