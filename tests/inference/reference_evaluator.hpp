/*
 * Computes a model's outputs by walking its operators once, in the order the model lists them.
 * Each tensor has one slot of doubles, shared by all the operator methods: inputs and folded
 * constants fill their slots first, then each operator reads its operands' slots and fills its
 * result's slot, and the model's outputs are copied out at the end. Shapes come from the model's
 * tensor table, not from the data, so the loops trust the declared output shape, except that
 * convolution and pooling check theirs against the padding rule. Four-dimensional data is laid out
 * as batch, height, width, channel.
 */
#pragma once
// A plain evaluation of a model with simple loops in double precision, to check the runner against.
// Weights come from the model's folded constants; every operator is computed here.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "inference/constant_folding.hpp"
#include "inference/tflite_model.hpp"

namespace corvalo::inference::testing {

// One evaluator can take several inputs in turn, but not from several threads at once, since
// evaluate() overwrites the shared slots.
class ReferenceEvaluator {
public:
    // Keeps a reference to the model, so the model must outlive the evaluator. A temporary model
    // works only when evaluate() is called within the same full expression, as the operator tests
    // do.
    explicit ReferenceEvaluator(const TfliteModel& model) : model_(model), constants_(model) {}

    // Outputs of the model, in the order of its outputs, for inputs in the order of its inputs.
    std::vector<std::vector<double>> evaluate(const std::vector<std::vector<float>>& inputs) {
        // Emptying the slots keeps results of an earlier call from leaking into this one. It also
        // fixes the size of the outer vector, so references from in() and out() stay valid while
        // operators run.
        values_.assign(model_.tensors.size(), {});
        for (std::size_t i = 0; i < model_.inputs.size(); ++i) {
            // A missing input throws through at(); the length of a given one is not compared with
            // the tensor's shape.
            values_[model_.inputs[i]].assign(inputs.at(i).begin(), inputs.at(i).end());
        }
        for (std::size_t t = 0; t < model_.tensors.size(); ++t) {
            // Widens the constants to double. This must come before the operators run, because
            // they read weights and biases from the same slots as computed values.
            if (const auto* constant = constants_.find(static_cast<int>(t))) values_[t].assign(constant->begin(), constant->end());
        }
        for (std::size_t index = 0; index < model_.operators.size(); ++index) {
            // The result of a folded operator is already in its slot as a constant. This is why
            // dequantize of constant weights needs no case in evaluate_operator().
            if (!constants_.is_folded(index)) evaluate_operator(model_.operators[index]);
        }
        std::vector<std::vector<double>> outputs;
        for (int output : model_.outputs) outputs.push_back(values_[output]);
        return outputs;
    }

private:
    using Shape = std::vector<int>;

    const Shape& shape(int tensor) const { return model_.tensors[tensor].shape; }
    // The operand must be present: an optional one may be stored as -1, which would index outside
    // the slots, so callers test for that first.
    const std::vector<double>& in(const Operator& op, std::size_t i) const { return values_[op.inputs.at(i)]; }
    // Sizes the result from its declared shape and fills it with zeros, which pad() relies on for
    // its border. Only this tensor's own vector is touched, so references to the operands remain
    // good as long as no operand is also the result.
    std::vector<double>& out(const Operator& op) {
        auto& result = values_[op.outputs.at(0)];
        result.assign(count(shape(op.outputs[0])), 0.0);
        return result;
    }
    // An empty shape counts as one element, a scalar.
    static std::size_t count(const Shape& s) {
        std::size_t n = 1;
        for (int d : s) n *= static_cast<std::size_t>(d);
        return n;
    }
    // Reads the integers from the model's tensor itself, not from its slot, so the operand has to
    // be a constant of the model.
    std::vector<std::int32_t> ints(int tensor) const { return int32_constant(model_.tensors[tensor]); }

    static double activate(double x, Activation activation) {
        switch (activation) {
            case Activation::relu: return std::max(x, 0.0);
            case Activation::relu6: return std::clamp(x, 0.0, 6.0);
            case Activation::relu_n1_to_1: return std::clamp(x, -1.0, 1.0);
            // Activations without a case above leave the value unchanged.
            default: return x;
        }
    }

    // Padding before the first element for TensorFlow's SAME rule; zero for VALID.
    static int pad_before(Padding padding, int in_size, int out_size, int stride, int kernel, int dilation) {
        if (padding == Padding::valid) return 0;
        // Extent of the kernel once dilation spreads it: 3 taps with dilation 2 cover 5 elements.
        const int effective = (kernel - 1) * dilation + 1;
        // The total padding is halved rounding down, so an odd element goes after the input. With
        // kernel 3 and stride 2, size 4 gives 2 outputs and (2 + 3 - 4) / 2 = 0 before; size 5
        // gives 3 outputs and (4 + 3 - 5) / 2 = 1. The max covers strides that skip past the end,
        // where the total would be negative.
        return std::max((out_size - 1) * stride + effective - in_size, 0) / 2;
    }

    static void check_out_size(Padding padding, int in_size, int out_size, int stride, int kernel, int dilation) {
        const int effective = (kernel - 1) * dilation + 1;
        // SAME rounds the size over the stride up: 5 with stride 2 gives 3. VALID counts the
        // windows that fit whole: size 3, kernel 2, stride 1 gives 2.
        const int expected = padding == Padding::same ? (in_size + stride - 1) / stride : (in_size - effective + stride) / stride;
        if (expected != out_size) throw std::logic_error("reference: output size does not follow the padding rule");
    }

    void evaluate_operator(const Operator& op) {
        // An operator without a case throws rather than leaving its slot empty, so a gap here
        // cannot pass for a result.
        switch (static_cast<BuiltinOperator>(op.code)) {
            case BuiltinOperator::conv_2d: return convolution(op, false);
            case BuiltinOperator::depthwise_conv_2d: return convolution(op, true);
            case BuiltinOperator::add: return add(op);
            case BuiltinOperator::max_pool_2d: return max_pool(op);
            case BuiltinOperator::mean: return mean(op);
            case BuiltinOperator::fully_connected: return fully_connected(op);
            case BuiltinOperator::logistic: return logistic(op);
            case BuiltinOperator::prelu: return prelu(op);
            case BuiltinOperator::pad: return pad(op);
            // Only the shape changes, and later operators take that from the tensor table, so the
            // flat values are copied as they are.
            case BuiltinOperator::reshape: values_[op.outputs[0]] = in(op, 0); return;
            case BuiltinOperator::resize_bilinear: return resize_bilinear(op);
            case BuiltinOperator::depth_to_space: return depth_to_space(op);
            case BuiltinOperator::concatenation: return concatenation(op);
            default: throw std::logic_error("reference: no evaluation for " + op.name());
        }
    }

    // Handles plain, grouped and depthwise convolution in one loop by treating each as groups of
    // channels.
    void convolution(const Operator& op, bool depthwise) {
        const auto& x = in(op, 0);
        const auto& w = in(op, 1);
        // The bias may be left out either by a shorter operand list or by an index of -1.
        const bool has_bias = op.inputs.size() > 2 && op.inputs[2] >= 0;
        const Shape& xs = shape(op.inputs[0]);
        const Shape& ws = shape(op.inputs[1]);
        const Shape& ys = shape(op.outputs[0]);
        auto& y = out(op);
        const int n_batch = xs[0], ih = xs[1], iw = xs[2], ic = xs[3];
        const int kh = ws[1], kw = ws[2];
        const int oh = ys[1], ow = ys[2], oc = ys[3];
        const auto& o = op.options;
        check_out_size(o.padding, ih, oh, o.stride_h, kh, o.dilation_h);
        check_out_size(o.padding, iw, ow, o.stride_w, kw, o.dilation_w);
        const int top = pad_before(o.padding, ih, oh, o.stride_h, kh, o.dilation_h);
        const int left = pad_before(o.padding, iw, ow, o.stride_w, kw, o.dilation_w);
        const int group_in = depthwise ? 1 : ws[3];
        // Output channels per group. Depthwise with 2 inputs and 4 outputs gives 2, so outputs 2
        // and 3 read input 1. A plain convolution has filter depth equal to the input's, hence a
        // single group holding all outputs. With 4 inputs, filter depth 2 and 6 outputs there are
        // 2 groups of 3, and output 4 reads inputs 2 and 3.
        const int group_out = depthwise ? oc / ic : oc / (ic / group_in);
        for (int b = 0; b < n_batch; ++b)
            for (int oy = 0; oy < oh; ++oy)
                for (int ox = 0; ox < ow; ++ox)
                    for (int c = 0; c < oc; ++c) {
                        const int group = c / group_out;
                        double sum = has_bias ? in(op, 2)[c] : 0.0;
                        for (int ky = 0; ky < kh; ++ky)
                            for (int kx = 0; kx < kw; ++kx) {
                                const int y_in = oy * o.stride_h - top + ky * o.dilation_h;
                                const int x_in = ox * o.stride_w - left + kx * o.dilation_w;
                                // Positions in the padding add nothing, the same as reading zeros
                                // there.
                                if (y_in < 0 || y_in >= ih || x_in < 0 || x_in >= iw) continue;
                                for (int k = 0; k < group_in; ++k) {
                                    const int channel = group * group_in + k;
                                    const double input = x[((std::size_t(b) * ih + y_in) * iw + x_in) * ic + channel];
                                    // The two filter layouts differ: depthwise is 1, height,
                                    // width, output channel, while the others are output channel,
                                    // height, width, input channel of the group.
                                    const std::size_t wi = depthwise ? (std::size_t(ky) * kw + kx) * oc + c
                                                                     : ((std::size_t(c) * kh + ky) * kw + kx) * group_in + k;
                                    sum += input * w[wi];
                                }
                            }
                        y[((std::size_t(b) * oh + oy) * ow + ox) * oc + c] = activate(sum, o.activation);
                    }
    }

    // Index into a tensor of shape `s` broadcast to `target` (shapes aligned at their last dimension).
    static std::size_t broadcast_index(const Shape& target, const Shape& s, std::size_t flat) {
        std::size_t index = 0;
        std::size_t stride = 1;
        // Peels coordinates off the flat index from the last dimension. For target {1, 1, 2, 2}
        // and shape {1, 1, 2}, flat index 3 has coordinates 1 and 1; the last adds 1, the next
        // falls on a dimension of size 1 and adds nothing, so the result is 1.
        for (int d = static_cast<int>(target.size()) - 1, e = static_cast<int>(s.size()) - 1; d >= 0; --d, --e) {
            const std::size_t coordinate = flat % static_cast<std::size_t>(target[d]);
            flat /= static_cast<std::size_t>(target[d]);
            // Dimensions that the smaller shape lacks repeat it whole.
            if (e < 0) continue;
            if (s[e] != 1) index += coordinate * stride;
            stride *= static_cast<std::size_t>(s[e]);
        }
        return index;
    }

    void add(const Operator& op) {
        const Shape& ys = shape(op.outputs[0]);
        auto& y = out(op);
        for (std::size_t i = 0; i < y.size(); ++i) {
            // Either operand may be the broadcast one; for equal shapes the index comes back
            // unchanged.
            const double a = in(op, 0)[broadcast_index(ys, shape(op.inputs[0]), i)];
            const double b = in(op, 1)[broadcast_index(ys, shape(op.inputs[1]), i)];
            y[i] = activate(a + b, op.options.activation);
        }
    }

    void prelu(const Operator& op) {
        const Shape& ys = shape(op.outputs[0]);
        auto& y = out(op);
        for (std::size_t i = 0; i < y.size(); ++i) {
            const double x = in(op, 0)[i];
            // Only the slope is broadcast; the input is read with the output's own flat index and
            // must have as many elements.
            y[i] = x >= 0 ? x : x * in(op, 1)[broadcast_index(ys, shape(op.inputs[1]), i)];
        }
    }

    void logistic(const Operator& op) {
        auto& y = out(op);
        for (std::size_t i = 0; i < y.size(); ++i) y[i] = 1.0 / (1.0 + std::exp(-in(op, 0)[i]));
    }

    void max_pool(const Operator& op) {
        const auto& x = in(op, 0);
        const Shape& xs = shape(op.inputs[0]);
        const Shape& ys = shape(op.outputs[0]);
        auto& y = out(op);
        const auto& o = op.options;
        check_out_size(o.padding, xs[1], ys[1], o.stride_h, o.filter_h, 1);
        check_out_size(o.padding, xs[2], ys[2], o.stride_w, o.filter_w, 1);
        const int top = pad_before(o.padding, xs[1], ys[1], o.stride_h, o.filter_h, 1);
        const int left = pad_before(o.padding, xs[2], ys[2], o.stride_w, o.filter_w, 1);
        for (int b = 0; b < ys[0]; ++b)
            for (int oy = 0; oy < ys[1]; ++oy)
                for (int ox = 0; ox < ys[2]; ++ox)
                    for (int c = 0; c < ys[3]; ++c) {
                        // Starting from minus infinity, not zero, lets a window of negative values
                        // keep its own maximum, since padded positions are skipped rather than
                        // compared.
                        double best = -std::numeric_limits<double>::infinity();
                        for (int ky = 0; ky < o.filter_h; ++ky)
                            for (int kx = 0; kx < o.filter_w; ++kx) {
                                const int yi = oy * o.stride_h - top + ky, xi = ox * o.stride_w - left + kx;
                                if (yi < 0 || yi >= xs[1] || xi < 0 || xi >= xs[2]) continue;
                                best = std::max(best, x[((std::size_t(b) * xs[1] + yi) * xs[2] + xi) * xs[3] + c]);
                            }
                        y[((std::size_t(b) * ys[1] + oy) * ys[2] + ox) * ys[3] + c] = activate(best, o.activation);
                    }
    }

    // Averages over height and width of a 4-D input. The axes operand is not read, so this holds
    // for models that reduce just those two dimensions. Values are written by batch and channel,
    // which suits the result with or without the kept dimensions.
    void mean(const Operator& op) {
        const auto& x = in(op, 0);
        const Shape& xs = shape(op.inputs[0]);
        auto& y = out(op);
        for (int b = 0; b < xs[0]; ++b)
            for (int c = 0; c < xs[3]; ++c) {
                double sum = 0;
                for (int i = 0; i < xs[1] * xs[2]; ++i) sum += x[(std::size_t(b) * xs[1] * xs[2] + i) * xs[3] + c];
                y[std::size_t(b) * xs[3] + c] = sum / (xs[1] * xs[2]);
            }
    }

    void fully_connected(const Operator& op) {
        const auto& x = in(op, 0);
        const auto& w = in(op, 1);
        const int outputs = shape(op.inputs[1])[0], depth = shape(op.inputs[1])[1];
        const bool has_bias = op.inputs.size() > 2 && op.inputs[2] >= 0;
        auto& y = out(op);
        // Leading dimensions are flattened: 6 values against weights of depth 3 make 2 rows.
        const std::size_t rows = x.size() / depth;
        for (std::size_t r = 0; r < rows; ++r)
            for (int o = 0; o < outputs; ++o) {
                double sum = has_bias ? in(op, 2)[o] : 0.0;
                for (int k = 0; k < depth; ++k) sum += x[r * depth + k] * w[std::size_t(o) * depth + k];
                y[r * outputs + o] = activate(sum, op.options.activation);
            }
    }

    void pad(const Operator& op) {
        const auto& x = in(op, 0);
        const Shape& xs = shape(op.inputs[0]);
        const Shape& ys = shape(op.outputs[0]);
        const auto paddings = ints(op.inputs[1]);
        auto& y = out(op);
        // Walks the input rather than the output: each element is moved to its shifted place and
        // everything else keeps the zeros from out().
        for (std::size_t i = 0; i < x.size(); ++i) {
            std::size_t rest = i, target = 0, stride = 1;
            for (int d = static_cast<int>(xs.size()) - 1; d >= 0; --d) {
                const std::size_t coordinate = rest % xs[d];
                rest /= xs[d];
                // Paddings hold a before and after pair per dimension, so 2 * d is the amount
                // before; the amount after shows only in the output's shape. For input {1, 1, 2,
                // 1}, output {1, 2, 3, 2} and one row before, element 1 lands at 1 * 2 + 1 * 6 =
                // 8.
                target += (coordinate + paddings[2 * d]) * stride;
                stride *= ys[d];
            }
            y[target] = x[i];
        }
    }

    void resize_bilinear(const Operator& op) {
        const auto& x = in(op, 0);
        const Shape& xs = shape(op.inputs[0]);
        const Shape& ys = shape(op.outputs[0]);
        auto& y = out(op);
        const auto& o = op.options;
        // Source coordinate of an output coordinate, as TensorFlow computes it.
        auto source = [&](int out_index, int in_size, int out_size) {
            // Aligned corners map the last output onto the last input; the test for more than one
            // output avoids dividing by zero.
            const double scale = o.align_corners && out_size > 1 ? double(in_size - 1) / (out_size - 1) : double(in_size) / out_size;
            // Going from 2 to 4, output 0 maps to -0.25 with half-pixel centres and to 0 without;
            // output 3 maps to 1.25 or 1.5.
            return o.half_pixel_centers ? (out_index + 0.5) * scale - 0.5 : out_index * scale;
        };
        for (int b = 0; b < ys[0]; ++b)
            for (int oy = 0; oy < ys[1]; ++oy)
                for (int ox = 0; ox < ys[2]; ++ox) {
                    const double sy = source(oy, xs[1], ys[1]), sx = source(ox, xs[2], ys[2]);
                    // Clamping makes both neighbours the same pixel beyond an edge, so the
                    // fraction, taken from the unclamped coordinate, has no effect there. On a
                    // whole coordinate floor and ceil agree and the fraction is 0.
                    const int y0 = std::max(int(std::floor(sy)), 0), y1 = std::min(int(std::ceil(sy)), xs[1] - 1);
                    const int x0 = std::max(int(std::floor(sx)), 0), x1 = std::min(int(std::ceil(sx)), xs[2] - 1);
                    const double fy = sy - std::floor(sy), fx = sx - std::floor(sx);
                    for (int c = 0; c < ys[3]; ++c) {
                        auto at = [&](int yy, int xx) { return x[((std::size_t(b) * xs[1] + yy) * xs[2] + xx) * xs[3] + c]; };
                        const double top = at(y0, x0) + (at(y0, x1) - at(y0, x0)) * fx;
                        const double bottom = at(y1, x0) + (at(y1, x1) - at(y1, x0)) * fx;
                        y[((std::size_t(b) * ys[1] + oy) * ys[2] + ox) * ys[3] + c] = top + (bottom - top) * fy;
                    }
                }
    }

    void depth_to_space(const Operator& op) {
        const auto& x = in(op, 0);
        const Shape& xs = shape(op.inputs[0]);
        const Shape& ys = shape(op.outputs[0]);
        const int block = op.options.block_size;
        auto& y = out(op);
        for (int b = 0; b < ys[0]; ++b)
            for (int oy = 0; oy < ys[1]; ++oy)
                for (int ox = 0; ox < ys[2]; ++ox)
                    for (int c = 0; c < ys[3]; ++c) {
                        // The place inside the block selects a run of input channels. With block 2
                        // and 2 output channels, output pixel (1, 3), channel 1 reads channel (1 *
                        // 2 + 1) * 2 + 1 = 7 of input pixel (0, 1).
                        const int channel = ((oy % block) * block + ox % block) * ys[3] + c;
                        y[((std::size_t(b) * ys[1] + oy) * ys[2] + ox) * ys[3] + c] =
                            x[((std::size_t(b) * xs[1] + oy / block) * xs[2] + ox / block) * xs[3] + channel];
                    }
    }

    void concatenation(const Operator& op) {
        const Shape& ys = shape(op.outputs[0]);
        // A negative axis counts from the end: -1 in a 3-D tensor is 2.
        const int axis = op.options.axis < 0 ? op.options.axis + int(ys.size()) : op.options.axis;
        auto& y = out(op);
        std::size_t outer = 1;
        for (int d = 0; d < axis; ++d) outer *= ys[d];
        std::size_t offset = 0;
        // Elements of one output row, a row being everything from the axis onwards. Joining {1, 2,
        // 2} and {1, 2, 1} on the last axis gives 2 rows of 3, with parts of 2 and 1 placed at
        // offsets 0 and 2.
        const std::size_t row = y.size() / outer;
        for (std::size_t i = 0; i < op.inputs.size(); ++i) {
            const auto& x = in(op, i);
            const std::size_t part = x.size() / outer;
            for (std::size_t r = 0; r < outer; ++r)
                for (std::size_t k = 0; k < part; ++k) y[r * row + offset + k] = x[r * part + k];
            offset += part;
        }
    }

    const TfliteModel& model_;
    FoldedConstants constants_;
    // One entry per tensor of the model, by tensor index; an entry stays empty until an input, a
    // constant or an operator fills it.
    std::vector<std::vector<double>> values_;
};

}  // namespace corvalo::inference::testing
