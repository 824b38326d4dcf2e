/*
 * Translates a run of TensorFlow Lite operators into an XNNPACK subgraph and executes it as one
 * unit. The constructor uses a short-lived Builder, which checks and defines the operators in the
 * given order, then turns the result into a runtime bound to the caller's buffers. Operators are
 * linked by tensor values: a computed tensor gets one XNNPACK value at its first use, so the id
 * written by one operator is the id read by the next. Weights made along the way are stored in the
 * owner, because the runtime still needs them after the Builder is gone.
 */
#include "inference/xnnpack_subgraph.hpp"

#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.hpp"
#include "inference/operator_checks.hpp"

namespace corvalo::inference {
namespace {

// Clamp bounds that XNNPACK applies to an operator's result; an infinite bound leaves that side
// open.
struct OutputRange {
    float min;
    float max;
};

}  // namespace

// Defines one operator at a time; every failure names the operator being defined.
class XnnpackSubgraph::Builder : OperatorChecks {
public:
    Builder(XnnpackSubgraph& owner, const TfliteModel& model, const FoldedConstants& constants,
            const std::vector<std::size_t>& operators, TensorBuffers& buffers)
        : OperatorChecks(model, constants), owner_(owner), model_(model), constants_(constants), buffers_(buffers),
          value_ids_(model.tensors.size(), XNN_INVALID_VALUE_ID) {
        // Collected before any value is defined, because value() picks the external flag of a
        // tensor once, at its first use.
        for (std::size_t index : operators) {
            for (int output : model.operators[index].outputs) produced_here_.insert(output);
        }
        // Reserves one external id per model tensor, so that value() can pass a tensor's index as
        // its id. Values without a tensor get ids beyond that range.
        check(xnn_create_subgraph(static_cast<std::uint32_t>(model.tensors.size()), 0, &subgraph_), "create the subgraph");
    }
    // The runtime does not need the subgraph once it is created, so this also runs after success.
    // When define() throws, unwinding frees the subgraph here.
    ~Builder() {
        if (subgraph_ != nullptr) xnn_delete_subgraph(subgraph_);
    }
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    void define(std::size_t index) {
        check_operator(index);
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
            // Also reached by codes that the enum names but no case handles, such as concatenation
            // or densify.
            default: throw fail("is not supported");
        }
    }

    // Hands over the subgraph as a runtime bound to the buffers.
    xnn_runtime_t create_runtime(pthreadpool_t pool) {
        xnn_runtime_t runtime = nullptr;
        check_no_operator();
        // The pool's workers sleep once the last operator is done, not spin until the next inference.
        check(xnn_create_runtime_v2(subgraph_, pool, XNN_FLAG_YIELD_WORKERS, &runtime), "create the runtime");
        // Frees the runtime if the setup below throws; release() passes it to the caller on
        // success.
        std::unique_ptr<xnn_runtime, decltype(&xnn_delete_runtime)> guard(runtime, xnn_delete_runtime);
        std::vector<xnn_external_value> externals;
        for (std::size_t t = 0; t < value_ids_.size(); ++t) {
            // Buffers of tensors that this run of operators never touched have no value here and
            // must not be bound.
            if (value_ids_[t] != XNN_INVALID_VALUE_ID && is_external(static_cast<int>(t))) {
                externals.push_back({value_ids_[t], buffers_.data(static_cast<int>(t))});
            }
        }
        check(xnn_setup_runtime(runtime, externals.size(), externals.data()), "set up the runtime");
        return guard.release();
    }

private:
    // The action completes the sentence "cannot ... in XNNPACK", so callers pass a bare verb
    // phrase.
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
        // Reusing the id is what connects operators: a second value for the same tensor would cut
        // the reader off from the writer.
        if (value_ids_[tensor] != XNN_INVALID_VALUE_ID) return value_ids_[tensor];
        const auto& description = model_.tensors[tensor];
        const auto* constant = constants_.find(tensor);
        // Constants are exempt from the type check because the lookup supplies their contents as
        // floats, whatever type the tensor declares.
        if (constant == nullptr && description.type != TensorType::float32) {
            throw fail("has a tensor of a type other than float32: " + description.name);
        }
        if (constant == nullptr && !description.data.empty()) throw fail("has a constant it cannot read: " + description.name);
        std::uint32_t flags = 0;
        if (constant == nullptr && is_external(tensor)) {
            // The direction is seen from this subgraph. A buffered tensor written by one of its
            // operators is an output, even if another operator here reads it too; any other
            // buffered tensor must be filled before run().
            flags = produced_here_.contains(tensor) ? XNN_VALUE_FLAG_EXTERNAL_OUTPUT : XNN_VALUE_FLAG_EXTERNAL_INPUT;
        }
        const auto dims = dimensions(description);
        // For a constant, XNNPACK keeps the pointer into the folded data rather than a copy, so
        // that data has to stay in place as long as the runtime.
        check(xnn_define_tensor_value(subgraph_, xnn_datatype_fp32, dims.size(), dims.data(),
                                      constant != nullptr ? constant->data() : nullptr,
                                      static_cast<std::uint32_t>(tensor), flags, &value_ids_[tensor]),
              "define tensor " + description.name);
        return value_ids_[tensor];
    }

    // For values that match no model tensor: the invalid external id makes XNNPACK assign a fresh
    // one. Null data means a computed intermediate, otherwise the value is static and the data
    // must outlive the runtime.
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
        // Rounds the extra bytes up to whole floats: 16 bytes would give (16 + 3) / 4 = 4 floats,
        // and 17 would give 5.
        constexpr std::size_t slack = (XNN_EXTRA_BYTES + sizeof(float) - 1) / sizeof(float);
        // A deque leaves its existing elements in place when it grows, so pointers handed out
        // earlier stay valid. The resize must come before data() is taken, as it may reallocate.
        // The dimensions passed on leave out the slack.
        auto& stored = owner_.owned_weights_.emplace_back(data);
        stored.resize(data.size() + slack, 0.0f);
        return internal_value(dims, stored.data());
    }
    std::uint32_t owned_weight(const std::vector<float>& data) { return owned_weight(data, {data.size()}); }

    // An elementwise operand: a computed tensor, or a constant on a copy with slack.
    std::uint32_t operand(int tensor_index) {
        const auto* data = constants_.find(tensor_index);
        if (data == nullptr) return value(tensor_index);
        // Bypasses value_ids_, so a constant used by two additions is copied twice.
        return owned_weight(*data, dimensions(tensor(tensor_index)));
    }

    static std::vector<std::size_t> dimensions(const Tensor& tensor) {
        return {tensor.shape.begin(), tensor.shape.end()};
    }

    // Covers activations that are plain clamps. Tanh and sign_bit cannot be expressed as a minimum
    // and maximum, so they end in the default branch.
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

    // Callers pass zero for all four explicit paddings. With the SAME flag XNNPACK works them out
    // from the input size: 5 pixels, filter 3 and stride 2 give 3 outputs and 2 pixels of padding
    // in total. With VALID the zeros stand.
    std::uint32_t padding_flags(const OperatorOptions& options) const {
        if (options.padding == Padding::same) return XNN_FLAG_TENSORFLOW_SAME_PADDING;
        if (options.padding == Padding::valid) return 0;
        throw fail("has an unknown padding " + std::to_string(static_cast<int>(options.padding)));
    }

    // Shape of two shapes broadcast against each other, aligned at their last dimension.
    std::vector<int> broadcast_shape(std::vector<int> a, std::vector<int> b) const {
        // After the swap a is the longer shape, and its extra leading dimensions pass through
        // unchanged.
        if (a.size() < b.size()) std::swap(a, b);
        for (std::size_t i = 0; i < b.size(); ++i) {
            int& target = a[a.size() - b.size() + i];
            if (b[i] != target && b[i] != 1 && target != 1) throw fail("has inputs that cannot be broadcast together");
            // A dimension of 1 stretches to the other's size: [4, 1] with [3] compares 1 to 3 and
            // yields [4, 3].
            target = target == 1 ? b[i] : target;
        }
        return a;
    }

    // The bias input, or zeros when the operator has none.
    std::uint32_t bias_value(const Operator& op, int channels) {
        // inputs[2] is touched only once a bias is known to exist, since the input list may stop
        // at two entries.
        if (bias(op, channels) != nullptr) return value(op.inputs[2]);
        return owned_weight(std::vector<float>(static_cast<std::size_t>(channels), 0.0f));
    }

    void convolution(const Operator& op) {
        const auto& options = op.options;
        const auto groups = static_cast<std::uint32_t>(convolution_groups(op));
        const auto& filter = tensor(op.inputs[1]).shape;  // [out, height, width, in per group]
        const auto [min, max] = range(options.activation);
        const auto bias_id = bias_value(op, filter[0]);
        // XNNPACK takes channels per group. With 2 groups, a filter of [32, 3, 3, 8] means 8
        // inputs and 32 / 2 = 16 outputs per group, so the input has 16 channels. The value()
        // calls among the arguments may run in any order, which does not change a tensor's id.
        check(xnn_define_convolution_2d(subgraph_, 0, 0, 0, 0, filter[1], filter[2], options.stride_h, options.stride_w,
                                        options.dilation_h, options.dilation_w, groups, filter[3], filter[0] / groups,
                                        min, max, value(op.inputs[0]), value(op.inputs[1]), bias_id, value(op.outputs[0]),
                                        padding_flags(options)),
              "define the convolution");
    }

    void depthwise_convolution(const Operator& op) {
        const auto& options = op.options;
        const auto multiplier = static_cast<std::uint32_t>(depthwise_multiplier(op));
        const auto& filter = tensor(op.inputs[1]).shape;  // [1, height, width, channels * multiplier]
        // Channels come last in the layout. With 32 of them and a multiplier of 2, filter[3] is
        // 64, which is also the length of the bias.
        const auto input_channels = static_cast<std::size_t>(tensor(op.inputs[0]).shape[3]);
        const auto [min, max] = range(options.activation);
        const auto bias_id = bias_value(op, filter[3]);
        check(xnn_define_depthwise_convolution_2d(subgraph_, 0, 0, 0, 0, filter[1], filter[2], options.stride_h,
                                                  options.stride_w, options.dilation_h, options.dilation_w, multiplier,
                                                  input_channels, min, max, value(op.inputs[0]), value(op.inputs[1]),
                                                  bias_id, value(op.outputs[0]), padding_flags(options)),
              "define the depthwise convolution");
    }

    void add(const Operator& op) {
        require(op, 2, 2);
        // The declared output is compared with the broadcast result, because its shape describes
        // the value that XNNPACK writes.
        expect_output(op, broadcast_shape(tensor(op.inputs[0]).shape, tensor(op.inputs[1]).shape));
        const auto [min, max] = range(op.options.activation);
        check(xnn_define_add2(subgraph_, min, max, operand(op.inputs[0]), operand(op.inputs[1]), value(op.outputs[0]), 0),
              "define the addition");
    }

    void max_pool(const Operator& op) {
        check_max_pool(op);
        const auto& options = op.options;
        const auto [min, max] = range(options.activation);
        // The two ones are the dilation, in height and width; the zeros are the explicit paddings.
        check(xnn_define_max_pooling_2d(subgraph_, 0, 0, 0, 0, options.filter_h, options.filter_w, options.stride_h,
                                        options.stride_w, 1, 1, min, max, value(op.inputs[0]), value(op.outputs[0]),
                                        padding_flags(options)),
              "define the max pooling");
    }

    void mean(const Operator& op) {
        check_mean(op);
        const auto& input = tensor(op.inputs[0]).shape;
        const auto input_id = value(op.inputs[0]);
        const auto min = -std::numeric_limits<float>::infinity();
        const auto max = std::numeric_limits<float>::infinity();
        // Global pooling averages height and width and leaves both as 1, so a mean that keeps its
        // dimensions needs no further step.
        if (op.options.keep_dims) {
            check(xnn_define_global_average_pooling_2d(subgraph_, min, max, input_id, value(op.outputs[0]), 0),
                  "define the mean");
            return;
        }
        // Without kept dimensions the pooling goes to an intermediate value first, which is then
        // reshaped: [1, 7, 7, 1280] becomes [1, 1, 1, 1280], then [1, 1280].
        const std::vector<std::size_t> pooled_dims{static_cast<std::size_t>(input[0]), 1, 1, static_cast<std::size_t>(input[3])};
        const auto pooled = internal_value(pooled_dims);
        check(xnn_define_global_average_pooling_2d(subgraph_, min, max, input_id, pooled, 0), "define the mean");
        const auto output_dims = dimensions(tensor(op.outputs[0]));
        check(xnn_define_static_reshape(subgraph_, output_dims.size(), output_dims.data(), pooled, value(op.outputs[0]), 0),
              "define the mean's reshape");
    }

    void fully_connected(const Operator& op) {
        fully_connected_rows(op);
        const auto& options = op.options;
        const auto& weights = tensor(op.inputs[1]).shape;  // [out, in]
        const auto [min, max] = range(options.activation);
        const auto bias_id = bias_value(op, weights[0]);
        // The reshape flag folds the input into rows as long as the weights' second dimension: [1,
        // 1, 1, 1280] with weights [10, 1280] gives [1, 10]. With keep_num_dims the leading
        // dimensions survive, so [1, 7, 1280] gives [1, 7, 10].
        check(xnn_define_fully_connected(subgraph_, min, max, value(op.inputs[0]), value(op.inputs[1]), bias_id,
                                         value(op.outputs[0]), options.keep_num_dims ? 0 : XNN_FLAG_TENSORFLOW_RESHAPE_2D),
              "define the fully connected layer");
    }

    void logistic(const Operator& op) {
        require(op, 1, 1);
        expect_output(op, tensor(op.inputs[0]).shape);
        check(xnn_define_sigmoid(subgraph_, value(op.inputs[0]), value(op.outputs[0]), 0), "define the logistic");
    }

    void prelu(const Operator& op) {
        // The slopes go in as a flat list whatever shape the model declares, so [1, 1, 16] becomes
        // [16].
        const auto slope = owned_weight(prelu_slopes(op));
        check(xnn_define_prelu(subgraph_, value(op.inputs[0]), slope, value(op.outputs[0]), 0), "define the PReLU");
    }

    void pad(const Operator& op) {
        std::vector<std::size_t> before;
        std::vector<std::size_t> after;
        // Splits the pairs into the two lists XNNPACK takes, one entry per dimension. Pairs (0,0),
        // (1,1), (1,1), (0,0) turn [1, 5, 5, 8] into [1, 7, 7, 8], with zeros around the edge.
        for (const auto& [first, last] : paddings(op)) {
            before.push_back(static_cast<std::size_t>(first));
            after.push_back(static_cast<std::size_t>(last));
        }
        check(xnn_define_static_constant_pad(subgraph_, before.data(), after.data(), 0.0f, value(op.inputs[0]),
                                             value(op.outputs[0]), 0),
              "define the padding");
    }

    void reshape(const Operator& op) {
        check_reshape(op);
        // The target is the output tensor's own shape, not a shape stored in the operator.
        const auto dims = dimensions(tensor(op.outputs[0]));
        check(xnn_define_static_reshape(subgraph_, dims.size(), dims.data(), value(op.inputs[0]), value(op.outputs[0]), 0),
              "define the reshape");
    }

    void resize_bilinear(const Operator& op) {
        const auto [height, width] = resize_size(op);
        const auto& options = op.options;
        std::uint32_t flags = 0;
        // The flags select how output pixels map to input ones, and align_corners wins if both
        // options are set. Doubling a width of 4, output column 7 samples 3 with aligned corners,
        // 3.5 in legacy mode and 3.25 with half-pixel centers, which is the mode without a flag.
        if (options.align_corners) flags = XNN_FLAG_ALIGN_CORNERS;
        else if (!options.half_pixel_centers) flags = XNN_FLAG_TENSORFLOW_LEGACY_MODE;
        check(xnn_define_static_resize_bilinear_2d(subgraph_, static_cast<std::size_t>(height), static_cast<std::size_t>(width),
                                                   value(op.inputs[0]), value(op.outputs[0]), flags),
              "define the bilinear resize");
    }

    void depth_to_space(const Operator& op) {
        // Channels are traded for area: block 2 turns [1, 4, 4, 12] into [1, 8, 8, 3].
        const int block = depth_to_space_block(op);
        check(xnn_define_depth_to_space(subgraph_, value(op.inputs[0]), value(op.outputs[0]), static_cast<std::uint32_t>(block), 0),
              "define the depth to space");
    }

    XnnpackSubgraph& owner_;
    const TfliteModel& model_;
    const FoldedConstants& constants_;
    TensorBuffers& buffers_;
    // Indexed by tensor; an entry stays invalid until value() defines that tensor.
    std::vector<std::uint32_t> value_ids_;
    std::set<int> produced_here_;
    xnn_subgraph_t subgraph_ = nullptr;
};

XnnpackSubgraph::XnnpackSubgraph(const TfliteModel& model, const FoldedConstants& constants,
                                 const std::vector<std::size_t>& operators, TensorBuffers& buffers, pthreadpool_t pool)
    : model_path_(model.path) {
    Builder builder(*this, model, constants, operators, buffers);
    // XNNPACK executes nodes in the order they were defined, so the list must place each operator
    // after those whose results it reads.
    for (std::size_t index : operators) builder.define(index);
    runtime_ = builder.create_runtime(pool);
}

XnnpackSubgraph::~XnnpackSubgraph() {
    // Runs before the members are destroyed, so owned_weights_ outlives the runtime that points
    // into it.
    if (runtime_ != nullptr) xnn_delete_runtime(runtime_);
}

// Takes no data: it reads and writes the buffers bound at construction, so inputs must be in place
// before the call and the buffers must not move between calls.
void XnnpackSubgraph::run() {
    const auto status = xnn_invoke_runtime(runtime_);
    if (status != xnn_status_success) {
        throw RuntimeError("Model file " + model_path_ + ": inference failed in XNNPACK (status " +
                           std::to_string(static_cast<int>(status)) + ")");
    }
}

}  // namespace corvalo::inference
