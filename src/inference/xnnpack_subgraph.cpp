#include "inference/xnnpack_subgraph.hpp"

#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.hpp"

namespace corvalo::inference {
namespace {

struct OutputRange {
    float min;
    float max;
};

}  // namespace

// Defines one operator at a time; every failure names the operator being defined.
class XnnpackSubgraph::Builder {
public:
    Builder(XnnpackSubgraph& owner, const TfliteModel& model, const FoldedConstants& constants,
            const std::vector<std::size_t>& operators, TensorBuffers& buffers)
        : owner_(owner), model_(model), constants_(constants), buffers_(buffers), value_ids_(model.tensors.size(), XNN_INVALID_VALUE_ID) {
        for (std::size_t index : operators) {
            for (int output : model.operators[index].outputs) produced_here_.insert(output);
        }
        check(xnn_create_subgraph(static_cast<std::uint32_t>(model.tensors.size()), 0, &subgraph_), "create the subgraph");
    }
    ~Builder() {
        if (subgraph_ != nullptr) xnn_delete_subgraph(subgraph_);
    }
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    void define(std::size_t index) {
        index_ = index;
        const auto& op = model_.operators[index];
        switch (static_cast<BuiltinOperator>(op.code)) {
            case BuiltinOperator::conv_2d: return convolution(op);
            case BuiltinOperator::depthwise_conv_2d: return depthwise_convolution(op);
            case BuiltinOperator::add: return add(op);
            case BuiltinOperator::max_pool_2d: return max_pool(op);
            case BuiltinOperator::mean: return mean(op);
            case BuiltinOperator::fully_connected: return fully_connected(op);
            case BuiltinOperator::logistic: return logistic(op);
            case BuiltinOperator::prelu: return prelu(op);
            case BuiltinOperator::pad: return pad(op);
            case BuiltinOperator::reshape: return reshape(op);
            case BuiltinOperator::resize_bilinear: return resize_bilinear(op);
            case BuiltinOperator::depth_to_space: return depth_to_space(op);
            default: throw fail("is not supported");
        }
    }

    // Hands over the subgraph as a runtime bound to the buffers.
    xnn_runtime_t create_runtime(pthreadpool_t pool) {
        xnn_runtime_t runtime = nullptr;
        index_ = none;
        // The pool's workers sleep once the last operator is done, not spin until the next inference.
        check(xnn_create_runtime_v2(subgraph_, pool, XNN_FLAG_YIELD_WORKERS, &runtime), "create the runtime");
        std::unique_ptr<xnn_runtime, decltype(&xnn_delete_runtime)> guard(runtime, xnn_delete_runtime);
        std::vector<xnn_external_value> externals;
        for (std::size_t t = 0; t < value_ids_.size(); ++t) {
            if (value_ids_[t] != XNN_INVALID_VALUE_ID && is_external(static_cast<int>(t))) {
                externals.push_back({value_ids_[t], buffers_.data(static_cast<int>(t))});
            }
        }
        check(xnn_setup_runtime(runtime, externals.size(), externals.data()), "set up the runtime");
        return guard.release();
    }

private:
    static constexpr std::size_t none = std::numeric_limits<std::size_t>::max();

    RuntimeError fail(const std::string& problem) const {
        if (index_ == none) return RuntimeError("Model file " + model_.path + ": " + problem);
        return operator_error(model_, index_, problem);
    }

    void check(xnn_status status, const std::string& action) const {
        if (status != xnn_status_success) {
            throw fail("cannot " + action + " in XNNPACK (status " + std::to_string(static_cast<int>(status)) + ")");
        }
    }

    bool is_external(int tensor) const { return buffers_.has(tensor); }

    // The value of a tensor, defined on first use: static for a float constant, external for a
    // tensor with a buffer, internal otherwise.
    std::uint32_t value(int tensor) {
        if (tensor < 0) throw fail("lacks a required input");
        if (value_ids_[tensor] != XNN_INVALID_VALUE_ID) return value_ids_[tensor];
        const auto& description = model_.tensors[tensor];
        const auto* constant = constants_.find(tensor);
        if (constant == nullptr && description.type != TensorType::float32) {
            throw fail("has a tensor of a type other than float32: " + description.name);
        }
        if (constant == nullptr && !description.data.empty()) throw fail("has a constant it cannot read: " + description.name);
        std::uint32_t flags = 0;
        if (constant == nullptr && is_external(tensor)) {
            flags = produced_here_.contains(tensor) ? XNN_VALUE_FLAG_EXTERNAL_OUTPUT : XNN_VALUE_FLAG_EXTERNAL_INPUT;
        }
        const auto dims = dimensions(description);
        check(xnn_define_tensor_value(subgraph_, xnn_datatype_fp32, dims.size(), dims.data(),
                                      constant != nullptr ? constant->data() : nullptr,
                                      static_cast<std::uint32_t>(tensor), flags, &value_ids_[tensor]),
              "define tensor " + description.name);
        return value_ids_[tensor];
    }

    std::uint32_t internal_value(const std::vector<std::size_t>& dims, const float* data = nullptr) {
        std::uint32_t id = XNN_INVALID_VALUE_ID;
        check(xnn_define_tensor_value(subgraph_, xnn_datatype_fp32, dims.size(), dims.data(), data,
                                      XNN_INVALID_VALUE_ID, 0, &id),
              "define an internal tensor");
        return id;
    }

    // A static value on a copy kept by the subgraph, with the slack XNNPACK may read past the end
    // of an operand that it reads at run time rather than packing.
    std::uint32_t owned_weight(const std::vector<float>& data, const std::vector<std::size_t>& dims) {
        constexpr std::size_t slack = (XNN_EXTRA_BYTES + sizeof(float) - 1) / sizeof(float);
        auto& stored = owner_.owned_weights_.emplace_back(data);
        stored.resize(data.size() + slack, 0.0f);
        return internal_value(dims, stored.data());
    }
    std::uint32_t owned_weight(const std::vector<float>& data) { return owned_weight(data, {data.size()}); }

    // An elementwise operand: a computed tensor, or a constant on a copy with slack.
    std::uint32_t operand(int tensor_index) {
        const auto* data = constants_.find(tensor_index);
        if (data == nullptr) return value(tensor_index);
        return owned_weight(*data, dimensions(tensor(tensor_index)));
    }

    static std::vector<std::size_t> dimensions(const Tensor& tensor) {
        return {tensor.shape.begin(), tensor.shape.end()};
    }

    const Tensor& tensor(int index) const {
        if (index < 0) throw fail("lacks a required input");
        return model_.tensors[index];
    }

    void require(const Operator& op, std::size_t min_inputs, std::size_t max_inputs) const {
        if (op.inputs.size() < min_inputs || op.inputs.size() > max_inputs || op.outputs.size() != 1) {
            throw fail("has an unexpected number of inputs or outputs");
        }
    }

    void require_rank(int tensor_index, std::size_t rank) const {
        if (tensor(tensor_index).shape.size() != rank) {
            throw fail("needs a " + std::to_string(rank) + "-dimensional tensor: " + tensor(tensor_index).name);
        }
    }

    const std::vector<float>& constant(int tensor_index) const {
        const auto* data = constants_.find(tensor_index);
        if (data == nullptr) throw fail("needs a constant float tensor: " + tensor(tensor_index).name);
        return *data;
    }

    std::vector<std::int32_t> int_constant(int tensor_index, std::size_t count) const {
        auto values = int32_constant(tensor(tensor_index));
        if (values.size() != count) throw fail("needs a constant int32 tensor of " + std::to_string(count) + " values: " + tensor(tensor_index).name);
        return values;
    }

    OutputRange range(Activation activation) const {
        constexpr float infinity = std::numeric_limits<float>::infinity();
        switch (activation) {
            case Activation::none: return {-infinity, infinity};
            case Activation::relu: return {0.0f, infinity};
            case Activation::relu_n1_to_1: return {-1.0f, 1.0f};
            case Activation::relu6: return {0.0f, 6.0f};
            default: throw fail("with fused activation " + activation_name(activation) + " is not supported");
        }
    }

    std::uint32_t padding_flags(const OperatorOptions& options) const {
        if (options.padding == Padding::same) return XNN_FLAG_TENSORFLOW_SAME_PADDING;
        if (options.padding == Padding::valid) return 0;
        throw fail("has an unknown padding " + std::to_string(static_cast<int>(options.padding)));
    }

    void check_window(const OperatorOptions& options) const {
        if (options.stride_w < 1 || options.stride_h < 1 || options.dilation_w < 1 || options.dilation_h < 1) {
            throw fail("has a stride or dilation below 1");
        }
    }

    // Output size of a sliding window along one dimension, by TensorFlow's SAME or VALID rule.
    int window_output(Padding padding, int in_size, int stride, int kernel, int dilation) const {
        if (padding == Padding::same) return (in_size + stride - 1) / stride;
        const int extent = (kernel - 1) * dilation + 1;
        if (in_size < extent) throw fail("has a window larger than its input");
        return (in_size - extent) / stride + 1;
    }

    // XNNPACK writes what the inputs give, so the model's declared output shape must match it.
    void expect_output(const Operator& op, const std::vector<int>& shape) const {
        if (tensor(op.outputs[0]).shape != shape) throw fail("has an output shape that does not match its inputs");
    }

    // NHWC output of a sliding window over the operator's input.
    void expect_window_output(const Operator& op, int kernel_h, int kernel_w, int channels) const {
        const auto& input = tensor(op.inputs[0]).shape;
        const auto& o = op.options;
        expect_output(op, {input[0], window_output(o.padding, input[1], o.stride_h, kernel_h, o.dilation_h),
                           window_output(o.padding, input[2], o.stride_w, kernel_w, o.dilation_w), channels});
    }

    // Shape of two shapes broadcast against each other, aligned at their last dimension.
    std::vector<int> broadcast_shape(std::vector<int> a, std::vector<int> b) const {
        if (a.size() < b.size()) std::swap(a, b);
        for (std::size_t i = 0; i < b.size(); ++i) {
            int& target = a[a.size() - b.size() + i];
            if (b[i] != target && b[i] != 1 && target != 1) throw fail("has inputs that cannot be broadcast together");
            target = target == 1 ? b[i] : target;
        }
        return a;
    }

    // The bias input, or zeros when the operator has none.
    std::uint32_t bias(const Operator& op, std::size_t channels) {
        if (op.inputs.size() > 2 && op.inputs[2] >= 0) {
            if (constant(op.inputs[2]).size() != channels) throw fail("has a bias of the wrong size");
            return value(op.inputs[2]);
        }
        return owned_weight(std::vector<float>(channels, 0.0f));
    }

    // Checks what both convolutions need (an NHWC input, a 4-D filter, a bias at most, a sound
    // window) and returns the filter's shape.
    const std::vector<int>& convolution_filter(const Operator& op) const {
        require(op, 2, 3);
        require_rank(op.inputs[0], 4);
        require_rank(op.inputs[1], 4);
        check_window(op.options);
        return tensor(op.inputs[1]).shape;
    }

    void convolution(const Operator& op) {
        const auto& options = op.options;
        const auto& filter = convolution_filter(op);  // [out, height, width, in per group]
        const int input_channels = tensor(op.inputs[0]).shape[3];
        if (filter[3] <= 0 || input_channels % filter[3] != 0 || filter[0] % (input_channels / filter[3]) != 0) {
            throw fail("has a filter that does not match its input channels");
        }
        constant(op.inputs[1]);
        const auto groups = static_cast<std::uint32_t>(input_channels / filter[3]);
        expect_window_output(op, filter[1], filter[2], filter[0]);
        const auto [min, max] = range(options.activation);
        const auto bias_id = bias(op, static_cast<std::size_t>(filter[0]));
        check(xnn_define_convolution_2d(subgraph_, 0, 0, 0, 0, filter[1], filter[2], options.stride_h, options.stride_w,
                                        options.dilation_h, options.dilation_w, groups, filter[3], filter[0] / groups,
                                        min, max, value(op.inputs[0]), value(op.inputs[1]), bias_id, value(op.outputs[0]),
                                        padding_flags(options)),
              "define the convolution");
    }

    void depthwise_convolution(const Operator& op) {
        const auto& options = op.options;
        const auto& filter = convolution_filter(op);  // [1, height, width, channels * multiplier]
        const int input_channels = tensor(op.inputs[0]).shape[3];
        if (filter[0] != 1 || input_channels <= 0 || filter[3] % input_channels != 0) {
            throw fail("has a filter that does not match its input channels");
        }
        const int multiplier = filter[3] / input_channels;
        if (options.depth_multiplier != 0 && options.depth_multiplier != multiplier) {
            throw fail("has a depth multiplier that does not match its filter");
        }
        constant(op.inputs[1]);
        expect_window_output(op, filter[1], filter[2], filter[3]);
        const auto [min, max] = range(options.activation);
        const auto bias_id = bias(op, static_cast<std::size_t>(filter[3]));
        check(xnn_define_depthwise_convolution_2d(subgraph_, 0, 0, 0, 0, filter[1], filter[2], options.stride_h,
                                                  options.stride_w, options.dilation_h, options.dilation_w, multiplier,
                                                  input_channels, min, max, value(op.inputs[0]), value(op.inputs[1]),
                                                  bias_id, value(op.outputs[0]), padding_flags(options)),
              "define the depthwise convolution");
    }

    void add(const Operator& op) {
        require(op, 2, 2);
        expect_output(op, broadcast_shape(tensor(op.inputs[0]).shape, tensor(op.inputs[1]).shape));
        const auto [min, max] = range(op.options.activation);
        check(xnn_define_add2(subgraph_, min, max, operand(op.inputs[0]), operand(op.inputs[1]), value(op.outputs[0]), 0),
              "define the addition");
    }

    void max_pool(const Operator& op) {
        require(op, 1, 1);
        require_rank(op.inputs[0], 4);
        const auto& options = op.options;
        check_window(options);
        if (options.filter_w < 1 || options.filter_h < 1) throw fail("has a pooling window below 1");
        expect_window_output(op, options.filter_h, options.filter_w, tensor(op.inputs[0]).shape[3]);
        const auto [min, max] = range(options.activation);
        check(xnn_define_max_pooling_2d(subgraph_, 0, 0, 0, 0, options.filter_h, options.filter_w, options.stride_h,
                                        options.stride_w, 1, 1, min, max, value(op.inputs[0]), value(op.outputs[0]),
                                        padding_flags(options)),
              "define the max pooling");
    }

    // Only the global spatial mean of an NHWC tensor (axes 1 and 2).
    void mean(const Operator& op) {
        require(op, 2, 2);
        require_rank(op.inputs[0], 4);
        auto axes = int32_constant(tensor(op.inputs[1]));
        for (auto& axis : axes) axis = axis < 0 ? axis + 4 : axis;
        if (std::set<std::int32_t>(axes.begin(), axes.end()) != std::set<std::int32_t>{1, 2}) {
            throw fail("is supported over the height and width axes only");
        }
        const auto& input = tensor(op.inputs[0]).shape;
        expect_output(op, op.options.keep_dims ? std::vector<int>{input[0], 1, 1, input[3]} : std::vector<int>{input[0], input[3]});
        const auto input_id = value(op.inputs[0]);
        const auto min = -std::numeric_limits<float>::infinity();
        const auto max = std::numeric_limits<float>::infinity();
        if (op.options.keep_dims) {
            check(xnn_define_global_average_pooling_2d(subgraph_, min, max, input_id, value(op.outputs[0]), 0),
                  "define the mean");
            return;
        }
        const std::vector<std::size_t> pooled_dims{static_cast<std::size_t>(input[0]), 1, 1, static_cast<std::size_t>(input[3])};
        const auto pooled = internal_value(pooled_dims);
        check(xnn_define_global_average_pooling_2d(subgraph_, min, max, input_id, pooled, 0), "define the mean");
        const auto output_dims = dimensions(tensor(op.outputs[0]));
        check(xnn_define_static_reshape(subgraph_, output_dims.size(), output_dims.data(), pooled, value(op.outputs[0]), 0),
              "define the mean's reshape");
    }

    void fully_connected(const Operator& op) {
        require(op, 2, 3);
        const auto& options = op.options;
        if (options.weights_format != 0) throw fail("with shuffled weights is not supported");
        require_rank(op.inputs[1], 2);
        constant(op.inputs[1]);
        const auto& weights = tensor(op.inputs[1]).shape;  // [out, in]
        const auto& input = tensor(op.inputs[0]).shape;
        if (input.empty() || weights[1] <= 0 || element_count(tensor(op.inputs[0])) % static_cast<std::size_t>(weights[1]) != 0) {
            throw fail("has weights that do not match its input");
        }
        // The input is read as rows of `in` values; the output keeps the input's leading dimensions
        // only with keep_num_dims.
        if (options.keep_num_dims) {
            if (input.back() != weights[1]) throw fail("has weights that do not match its input");
            auto shape = input;
            shape.back() = weights[0];
            expect_output(op, shape);
        } else {
            expect_output(op, {static_cast<int>(element_count(tensor(op.inputs[0])) / weights[1]), weights[0]});
        }
        const auto [min, max] = range(options.activation);
        const auto bias_id = bias(op, static_cast<std::size_t>(weights[0]));
        check(xnn_define_fully_connected(subgraph_, min, max, value(op.inputs[0]), value(op.inputs[1]), bias_id,
                                         value(op.outputs[0]), options.keep_num_dims ? 0 : XNN_FLAG_TENSORFLOW_RESHAPE_2D),
              "define the fully connected layer");
    }

    void logistic(const Operator& op) {
        require(op, 1, 1);
        expect_output(op, tensor(op.inputs[0]).shape);
        check(xnn_define_sigmoid(subgraph_, value(op.inputs[0]), value(op.outputs[0]), 0), "define the logistic");
    }

    // Per-channel slopes: every slope dimension but the last must be 1.
    void prelu(const Operator& op) {
        require(op, 2, 2);
        require_rank(op.inputs[0], 4);
        const auto& slope_shape = tensor(op.inputs[1]).shape;
        const int channels = tensor(op.inputs[0]).shape[3];
        for (std::size_t d = 0; d + 1 < slope_shape.size(); ++d) {
            if (slope_shape[d] != 1) throw fail("is supported with per-channel slopes only");
        }
        if (slope_shape.empty() || slope_shape.back() != channels) throw fail("has slopes that do not match its channels");
        expect_output(op, tensor(op.inputs[0]).shape);
        const auto slope = owned_weight(constant(op.inputs[1]));
        check(xnn_define_prelu(subgraph_, value(op.inputs[0]), slope, value(op.outputs[0]), 0), "define the PReLU");
    }

    void pad(const Operator& op) {
        require(op, 2, 2);
        const std::size_t rank = tensor(op.inputs[0]).shape.size();
        const auto paddings = int_constant(op.inputs[1], 2 * rank);
        std::vector<std::size_t> before(rank);
        std::vector<std::size_t> after(rank);
        auto padded = tensor(op.inputs[0]).shape;
        for (std::size_t d = 0; d < rank; ++d) {
            if (paddings[2 * d] < 0 || paddings[2 * d + 1] < 0) throw fail("has a negative padding");
            before[d] = static_cast<std::size_t>(paddings[2 * d]);
            after[d] = static_cast<std::size_t>(paddings[2 * d + 1]);
            padded[d] += paddings[2 * d] + paddings[2 * d + 1];
        }
        expect_output(op, padded);
        check(xnn_define_static_constant_pad(subgraph_, before.data(), after.data(), 0.0f, value(op.inputs[0]),
                                             value(op.outputs[0]), 0),
              "define the padding");
    }

    void reshape(const Operator& op) {
        require(op, 1, 2);
        if (element_count(tensor(op.inputs[0])) != element_count(tensor(op.outputs[0]))) {
            throw fail("changes the number of elements");
        }
        const auto dims = dimensions(tensor(op.outputs[0]));
        check(xnn_define_static_reshape(subgraph_, dims.size(), dims.data(), value(op.inputs[0]), value(op.outputs[0]), 0),
              "define the reshape");
    }

    void resize_bilinear(const Operator& op) {
        require(op, 2, 2);
        require_rank(op.inputs[0], 4);
        const auto size = int_constant(op.inputs[1], 2);
        if (size[0] < 1 || size[1] < 1) throw fail("has a size below 1");
        const auto& input = tensor(op.inputs[0]).shape;
        expect_output(op, {input[0], size[0], size[1], input[3]});
        const auto& options = op.options;
        if (options.align_corners && options.half_pixel_centers) throw fail("with both align_corners and half_pixel_centers is not supported");
        std::uint32_t flags = 0;
        if (options.align_corners) flags = XNN_FLAG_ALIGN_CORNERS;
        else if (!options.half_pixel_centers) flags = XNN_FLAG_TENSORFLOW_LEGACY_MODE;
        check(xnn_define_static_resize_bilinear_2d(subgraph_, static_cast<std::size_t>(size[0]), static_cast<std::size_t>(size[1]),
                                                   value(op.inputs[0]), value(op.outputs[0]), flags),
              "define the bilinear resize");
    }

    void depth_to_space(const Operator& op) {
        require(op, 1, 1);
        require_rank(op.inputs[0], 4);
        const int block = op.options.block_size;
        const auto& input = tensor(op.inputs[0]).shape;
        if (block < 1 || input[3] % (block * block) != 0) throw fail("has a block size that does not divide its channels");
        expect_output(op, {input[0], input[1] * block, input[2] * block, input[3] / (block * block)});
        check(xnn_define_depth_to_space(subgraph_, value(op.inputs[0]), value(op.outputs[0]), static_cast<std::uint32_t>(block), 0),
              "define the depth to space");
    }

    XnnpackSubgraph& owner_;
    const TfliteModel& model_;
    const FoldedConstants& constants_;
    TensorBuffers& buffers_;
    std::vector<std::uint32_t> value_ids_;
    std::set<int> produced_here_;
    xnn_subgraph_t subgraph_ = nullptr;
    std::size_t index_ = none;
};

XnnpackSubgraph::XnnpackSubgraph(const TfliteModel& model, const FoldedConstants& constants,
                                 const std::vector<std::size_t>& operators, TensorBuffers& buffers, pthreadpool_t pool)
    : model_path_(model.path) {
    Builder builder(*this, model, constants, operators, buffers);
    for (std::size_t index : operators) builder.define(index);
    runtime_ = builder.create_runtime(pool);
}

XnnpackSubgraph::~XnnpackSubgraph() {
    if (runtime_ != nullptr) xnn_delete_runtime(runtime_);
}

void XnnpackSubgraph::run() {
    const auto status = xnn_invoke_runtime(runtime_);
    if (status != xnn_status_success) {
        throw RuntimeError("Model file " + model_path_ + ": inference failed in XNNPACK (status " +
                           std::to_string(static_cast<int>(status)) + ")");
    }
}

}  // namespace corvalo::inference
