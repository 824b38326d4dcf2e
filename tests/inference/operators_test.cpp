// Each supported operator on a small hand-checked case, through the runner and the reference evaluation.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "inference/model_runner.hpp"
#include "inference/reference_evaluator.hpp"
#include "inference/tiny_model.hpp"
#include "support/temporary_data_folder.hpp"

namespace corvalo::inference {
namespace {

using testing::TinyModel;
using Values = std::vector<float>;

struct OperatorCase {
    std::string name;
    TinyModel model;
    std::vector<Values> inputs;
    std::vector<Values> expected;
};

std::ostream& operator<<(std::ostream& out, const OperatorCase& c) { return out << c.name; }

std::vector<float> iota(std::size_t count, float first = 1.0f) {
    std::vector<float> values(count);
    for (std::size_t i = 0; i < count; ++i) values[i] = first + static_cast<float>(i);
    return values;
}

// A model of one operator whose inputs are `inputs` (model inputs or constants) and one output.
OperatorCase single(std::string name, BuiltinOperator code, std::vector<int> input_shape, std::vector<int> output_shape,
                    Values input, Values expected, std::vector<testing::OptionField> options = {},
                    const std::function<std::vector<int>(TinyModel&)>& extra_inputs = {}) {
    OperatorCase c{std::move(name), {}, {std::move(input)}, {std::move(expected)}};
    const int x = c.model.tensor(std::move(input_shape));
    std::vector<int> inputs{x};
    if (extra_inputs) {
        for (int t : extra_inputs(c.model)) inputs.push_back(t);
    }
    const int y = c.model.tensor(std::move(output_shape));
    c.model.op(code, inputs, {y}, std::move(options));
    c.model.inputs({x});
    c.model.outputs({y});
    return c;
}

// A 1x1 convolution (doubling, RELU6) that only a 3x3 depthwise one (ones, bias 1, SAME) reads,
// then the sum of that result with itself, over channels of 0.25 * (c + 1): each output is
// twice the count of input pixels in its window, `row_counts[y] * row_counts[x]`, times
// min(0.5 * (c + 1), 6), plus 1. SAME pads 1 before and after with stride 1; with stride 2,
// nothing before and 1 after an even size, 1 before and after an odd one.
OperatorCase pointwise_then_depthwise(std::string name, int size, int stride, int channels) {
    using enum BuiltinOperator;
    const int out = (size + stride - 1) / stride;
    const int pad_before = ((out - 1) * stride + 3 - size) / 2;
    std::vector<float> row_counts;
    for (int y = 0; y < out; ++y) {
        const int first = std::max(y * stride - pad_before, 0);
        const int last = std::min(y * stride - pad_before + 2, size - 1);
        row_counts.push_back(static_cast<float>(last - first + 1));
    }
    Values input;
    for (int p = 0; p < size * size; ++p) {
        for (int c = 0; c < channels; ++c) input.push_back(0.25f * static_cast<float>(c + 1));
    }
    Values expected;
    for (int y = 0; y < out; ++y) {
        for (int x = 0; x < out; ++x) {
            for (int c = 0; c < channels; ++c) {
                expected.push_back(2 * (row_counts[y] * row_counts[x] * std::min(0.5f * static_cast<float>(c + 1), 6.0f) + 1));
            }
        }
    }
    Values doubling(channels * channels, 0.0f);
    for (int c = 0; c < channels; ++c) doubling[c * channels + c] = 2.0f;
    OperatorCase c{std::move(name), {}, {input}, {expected}};
    auto& m = c.model;
    const int x = m.tensor({1, size, size, channels});
    const int doubled = m.tensor({1, size, size, channels});
    const int filtered = m.tensor({1, out, out, channels});
    const int y = m.tensor({1, out, out, channels});
    m.op(conv_2d, {x, m.constant({channels, 1, 1, channels}, doubling), -1}, {doubled},
         testing::conv_options(Padding::valid, 1, 1, Activation::relu6));
    m.op(depthwise_conv_2d, {doubled, m.constant({1, 3, 3, channels}, Values(9 * channels, 1.0f)), m.constant({channels}, Values(channels, 1.0f))},
         {filtered}, testing::depthwise_options(Padding::same, stride, 1));
    m.op(add, {filtered, filtered}, {y});
    m.inputs({x});
    m.outputs({y});
    return c;
}

std::vector<OperatorCase> operator_cases() {
    using enum BuiltinOperator;
    std::vector<OperatorCase> cases;
    // 3x3 input 1..9, diagonal 2x2 kernel: each output is a pixel plus its lower-right neighbour.
    cases.push_back(single("conv_valid", conv_2d, {1, 3, 3, 1}, {1, 2, 2, 1}, iota(9), {6.5f, 8.5f, 12.5f, 14.5f},
                           testing::conv_options(Padding::valid, 1, 1), [](TinyModel& m) {
                               return std::vector<int>{m.constant({1, 2, 2, 1}, {1, 0, 0, 1}), m.constant({1}, {0.5f})};
                           }));
    // SAME with stride 2 pads only after the input (bottom and right); bias -50 and RELU.
    cases.push_back(single("conv_same_stride2_relu", conv_2d, {1, 4, 4, 1}, {1, 2, 2, 1}, iota(16), {4, 0, 22, 4},
                           testing::conv_options(Padding::same, 2, 2, Activation::relu), [](TinyModel& m) {
                               return std::vector<int>{m.constant({1, 3, 3, 1}, Values(9, 1.0f)), m.constant({1}, {-50.0f})};
                           }));
    // Two input channels, two output channels each: out channel k reads input channel k / 2.
    cases.push_back(single("depthwise_multiplier2", depthwise_conv_2d, {1, 2, 2, 2}, {1, 1, 1, 4},
                           {1, 10, 2, 20, 3, 30, 4, 40}, {10, 20, 300, 401}, testing::depthwise_options(Padding::valid, 1, 2),
                           [](TinyModel& m) {
                               Values filter;
                               for (int pixel = 0; pixel < 4; ++pixel) filter.insert(filter.end(), {1, 2, 3, 4});
                               return std::vector<int>{m.constant({1, 2, 2, 4}, filter), m.constant({4}, {0, 0, 0, 1})};
                           }));
    // A per-channel constant broadcast over every pixel, then RELU6.
    cases.push_back(single("add_broadcast_relu6", add, {1, 2, 2, 2}, {1, 2, 2, 2}, iota(8), {1.5f, 0, 3.5f, 1, 5.5f, 3, 6, 5},
                           testing::activation_options(Activation::relu6),
                           [](TinyModel& m) { return std::vector<int>{m.constant({2}, {0.5f, -3.0f})}; }));
    cases.push_back(single("max_pool_valid", max_pool_2d, {1, 4, 4, 1}, {1, 2, 2, 1}, iota(16), {6, 8, 14, 16},
                           testing::pool_options(Padding::valid, 2, 2)));
    // SAME padding is not a zero: with negative inputs the padded windows keep their own maximum.
    cases.push_back(single("max_pool_same_negative", max_pool_2d, {1, 3, 3, 1}, {1, 2, 2, 1}, iota(9, -9.0f),
                           {-5, -4, -2, -1}, testing::pool_options(Padding::same, 2, 2)));
    cases.push_back(single("mean_spatial", mean, {1, 2, 2, 2}, {1, 2}, {1, 10, 2, 20, 3, 30, 4, 40}, {2.5f, 25},
                           {testing::bool_field(0, false)},
                           [](TinyModel& m) { return std::vector<int>{m.int_constant({2}, {1, 2})}; }));
    cases.push_back(single("mean_keep_dims", mean, {1, 2, 2, 2}, {1, 1, 1, 2}, {1, 10, 2, 20, 3, 30, 4, 40}, {2.5f, 25},
                           {testing::bool_field(0, true)},
                           [](TinyModel& m) { return std::vector<int>{m.int_constant({2}, {1, 2})}; }));
    // A 4-D input is read as rows of the weights' depth; RELU clips the first result (-1.5).
    cases.push_back(single("fully_connected_relu", fully_connected, {1, 1, 1, 3}, {1, 2}, {1, 2, 3}, {0, 11},
                           testing::activation_options(Activation::relu), [](TinyModel& m) {
                               return std::vector<int>{m.constant({2, 3}, {1, 0, -1, 2, 2, 2}), m.constant({2}, {0.5f, -1})};
                           }));
    cases.push_back(single("logistic", logistic, {1, 3}, {1, 3}, {0, std::log(3.0f), -std::log(3.0f)}, {0.5f, 0.75f, 0.25f}));
    cases.push_back(single("prelu_per_channel", prelu, {1, 1, 2, 2}, {1, 1, 2, 2}, {-2, 3, 4, -5}, {-1, 3, 4, -0.5f}, {},
                           [](TinyModel& m) { return std::vector<int>{m.constant({1, 1, 2}, {0.5f, 0.1f})}; }));
    // One row above and one column and one channel after: the input lands at (1, 0..1, 0).
    cases.push_back(single("pad", pad, {1, 1, 2, 1}, {1, 2, 3, 2}, {1, 2}, {0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 0, 0}, {},
                           [](TinyModel& m) { return std::vector<int>{m.int_constant({4, 2}, {0, 0, 1, 0, 0, 1, 0, 1})}; }));
    cases.push_back(single("reshape", reshape, {1, 2, 3}, {1, 3, 2}, iota(6), iota(6), {},
                           [](TinyModel& m) { return std::vector<int>{m.int_constant({3}, {1, 3, 2})}; }));
    // 2x2 input [[0, 1], [2, 3]] to 4x4: out(y, x) = p[x] + 2 p[y] for the mode's profile p.
    auto resize_case = [&](std::string name, bool align_corners, bool half_pixel, Values profile) {
        Values expected;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) expected.push_back(profile[x] + 2 * profile[y]);
        return single(std::move(name), resize_bilinear, {1, 2, 2, 1}, {1, 4, 4, 1}, {0, 1, 2, 3}, expected,
                      {testing::bool_field(2, align_corners), testing::bool_field(3, half_pixel)},
                      [](TinyModel& m) { return std::vector<int>{m.int_constant({2}, {4, 4})}; });
    };
    cases.push_back(resize_case("resize_half_pixel", false, true, {0, 0.25f, 0.75f, 1}));
    cases.push_back(resize_case("resize_align_corners", true, false, {0, 1 / 3.0f, 2 / 3.0f, 1}));
    cases.push_back(resize_case("resize_legacy", false, false, {0, 0.5f, 1, 1}));
    // Two pixels of 8 channels become 2x2 blocks of 2 channels each.
    Values depth_input = iota(8, 0);
    for (float v : iota(8, 10)) depth_input.push_back(v);
    cases.push_back(single("depth_to_space", depth_to_space, {1, 1, 2, 8}, {1, 2, 4, 2}, depth_input,
                           {0, 1, 2, 3, 10, 11, 12, 13, 4, 5, 6, 7, 14, 15, 16, 17}, {testing::int32_field(0, 2)}));
    // Concatenation on the last axis, run outside XNNPACK.
    cases.push_back(single("concatenation_last_axis", concatenation, {1, 2, 2}, {1, 2, 3}, {1, 2, 3, 4}, {1, 2, 9, 3, 4, 8},
                           {testing::int32_field(0, -1)},
                           [](TinyModel& m) { return std::vector<int>{m.constant({1, 2, 1}, {9, 8})}; }));
    {
        // A concatenation in the middle: the addition after it needs a second subgraph.
        OperatorCase c{"concatenation_then_add", {}, {{1, 2}, {5}}, {{11, 22, 35}, {2, 4}}};
        auto& m = c.model;
        const int a = m.tensor({1, 2});
        const int b = m.tensor({1, 1});
        const int doubled = m.tensor({1, 2});
        const int joined = m.tensor({1, 3});
        const int sum = m.tensor({1, 3});
        m.op(add, {a, a}, {doubled});
        m.op(concatenation, {doubled, b}, {joined}, {testing::int32_field(0, 1)});
        m.op(add, {joined, m.constant({3}, {9, 18, 30})}, {sum});
        m.inputs({a, b});
        m.outputs({sum, doubled});
        cases.push_back(std::move(c));
    }
    {
        // Float16 weights (2.0 and -0.5) folded to float32 before the convolution.
        OperatorCase c{"dequantized_weights", {}, {{3, 4}}, {{4}}};
        auto& m = c.model;
        const int x = m.tensor({1, 1, 1, 2});
        const int half = m.half_constant({1, 1, 1, 2}, {0x4000, 0xb800});
        const int filter = m.tensor({1, 1, 1, 2});
        const int y = m.tensor({1, 1, 1, 1});
        m.op(dequantize, {half}, {filter});
        m.op(conv_2d, {x, filter, -1}, {y}, testing::conv_options(Padding::valid, 1, 1));
        m.inputs({x});
        m.outputs({y});
        cases.push_back(std::move(c));
    }
    {
        // A PAD of 1 row above and 2 columns left, done by the convolution that reads it.
        OperatorCase c{"pad_then_conv", {}, {{1, 2, 3, 4}}, {{0, 4, 11, 0, 14, 30}}};
        auto& m = c.model;
        const int x = m.tensor({1, 2, 2, 1});
        const int padded = m.tensor({1, 3, 4, 1});
        const int y = m.tensor({1, 2, 3, 1});
        m.op(pad, {x, m.int_constant({4, 2}, {0, 0, 1, 0, 2, 0, 0, 0})}, {padded});
        m.op(conv_2d, {padded, m.constant({1, 2, 2, 1}, {1, 2, 3, 4}), -1}, {y}, testing::conv_options(Padding::valid, 1, 1));
        m.inputs({x});
        m.outputs({y});
        cases.push_back(std::move(c));
    }
    {
        // Convolutions (x 2) followed by additions: of the input, which is ready before the
        // convolution, and of a sum that the model computes only after it.
        OperatorCase c{"conv_then_residual_add", {}, {{-1, 2}}, {{0, 6}, {0, 8}}};
        auto& m = c.model;
        const int x = m.tensor({1, 1, 2, 1});
        auto doubled = [&] {
            const int y = m.tensor({1, 1, 2, 1});
            m.op(conv_2d, {x, m.constant({1, 1, 1, 1}, {2}), -1}, {y}, testing::conv_options(Padding::valid, 1, 1));
            return y;
        };
        const int first = doubled();
        const int second = doubled();
        const int later = m.tensor({1, 1, 2, 1});
        const int residual = m.tensor({1, 1, 2, 1});
        const int sum = m.tensor({1, 1, 2, 1});
        m.op(add, {x, x}, {later});
        m.op(add, {first, x}, {residual}, testing::activation_options(Activation::relu));
        m.op(add, {second, later}, {sum}, testing::activation_options(Activation::relu));
        m.inputs({x});
        m.outputs({residual, sum});
        cases.push_back(std::move(c));
    }
    {
        // A convolution's result that the model gives out as well as its logistic.
        OperatorCase c{"conv_output_and_its_logistic", {}, {{0, std::log(3.0f)}}, {{0, std::log(3.0f)}, {0.5f, 0.75f}}};
        auto& m = c.model;
        const int x = m.tensor({1, 1, 2, 1});
        const int y = m.tensor({1, 1, 2, 1});
        const int probability = m.tensor({1, 1, 2, 1});
        m.op(conv_2d, {x, m.constant({1, 1, 1, 1}, {1}), -1}, {y}, testing::conv_options(Padding::valid, 1, 1));
        m.op(logistic, {y}, {probability});
        m.inputs({x});
        m.outputs({y, probability});
        cases.push_back(std::move(c));
    }
    // Small, then large enough for oneDNN to run the pair as one kernel on channel blocks.
    cases.push_back(pointwise_then_depthwise("pointwise_then_depthwise", 4, 1, 16));
    cases.push_back(pointwise_then_depthwise("pointwise_then_depthwise_stride2_even", 4, 2, 16));
    cases.push_back(pointwise_then_depthwise("pointwise_then_depthwise_stride2_odd", 5, 2, 16));
    cases.push_back(pointwise_then_depthwise("pointwise_then_depthwise_large", 56, 1, 144));
    cases.push_back(pointwise_then_depthwise("pointwise_then_depthwise_large_stride2", 112, 2, 64));
    return cases;
}

class OperatorTest : public ::testing::TestWithParam<OperatorCase> {};

TEST_P(OperatorTest, RunnerAndReferenceGiveTheHandCheckedResult) {
    const auto& c = GetParam();
    corvalo::testing::TemporaryDataFolder folder;
    const auto path = c.model.write(folder.folder());

    const auto reference = testing::ReferenceEvaluator(read_tflite_model(path)).evaluate(c.inputs);
    for (std::size_t o = 0; o < c.expected.size(); ++o) {
        ASSERT_EQ(reference[o].size(), c.expected[o].size());
        for (std::size_t i = 0; i < c.expected[o].size(); ++i) {
            EXPECT_NEAR(reference[o][i], c.expected[o][i], 1e-5) << "reference, output " << o << " element " << i;
        }
    }

    struct Execution {
        Runtime runtime;
        const char* name;
    };
    for (const auto& [runtime, name] : {Execution{Runtime::cheapest, "cheapest"}, Execution{Runtime::onednn_nhwc, "oneDNN NHWC"},
                                        Execution{Runtime::onednn_blocked, "oneDNN blocked"}, Execution{Runtime::xnnpack, "XNNPACK"}}) {
        ModelRunner runner(path, 1, PoolUse::where_it_pays, runtime);
        ASSERT_EQ(runner.input_count(), c.inputs.size());
        ASSERT_EQ(runner.output_count(), c.expected.size());
        for (std::size_t i = 0; i < c.inputs.size(); ++i) std::copy(c.inputs[i].begin(), c.inputs[i].end(), runner.input(i));
        runner.run();
        for (std::size_t o = 0; o < c.expected.size(); ++o) {
            const auto& expected = c.expected[o];
            for (std::size_t i = 0; i < expected.size(); ++i) {
                EXPECT_NEAR(runner.output(o)[i], expected[i], 1e-5) << name << ", output " << o << " element " << i;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(HandChecked, OperatorTest, ::testing::ValuesIn(operator_cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace corvalo::inference
