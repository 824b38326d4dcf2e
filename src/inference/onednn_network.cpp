#include "inference/onednn_network.hpp"

#include <cstring>
#include <limits>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "core/errors.hpp"
#include "inference/bilinear_resize.hpp"
#include "inference/operator_checks.hpp"

namespace corvalo::inference {
namespace {

using dnnl::algorithm;
using dnnl::memory;
using Dims = memory::dims;

constexpr auto f32 = memory::data_type::f32;
constexpr auto inference = dnnl::prop_kind::forward_inference;
// The producer of a model input.
constexpr std::size_t no_producer = std::numeric_limits<std::size_t>::max();

// Row-major strides of a shape.
Dims row_major_strides(const Dims& dims) {
    Dims strides(dims.size(), 1);
    for (std::size_t d = dims.size(); d-- > 1;) strides[d - 1] = strides[d] * dims[d];
    return strides;
}

Dims dims_of(const std::vector<int>& shape) {
    if (shape.empty()) return {1};
    return {shape.begin(), shape.end()};
}

// A tensor as the file lays it out: row-major in its own dimensions.
memory::desc plain(const std::vector<int>& shape) {
    const Dims dims = dims_of(shape);
    return {dims, f32, row_major_strides(dims)};
}

// An NHWC tensor in oneDNN's (N, C, H, W) order of dimensions.
memory::desc nhwc(const std::vector<int>& shape) {
    return {{shape[0], shape[3], shape[1], shape[2]}, f32, memory::format_tag::nhwc};
}

// The PAD of a convolution's input that the convolution does instead.
struct FoldedPad {
    int input = -1;
    WindowPadding height;
    WindowPadding width;
};

// What a fused chain adds to its first primitive; the operators it takes in are marked done only
// once the primitive is made.
struct Fusion {
    dnnl::post_ops post_ops;
    std::vector<std::pair<int, int>> residuals;  // post-op index and tensor of each residual addition
    std::vector<std::size_t> absorbed;           // the operators after the first
    int output = -1;                             // the last tensor of the chain
};

// A convolution as oneDNN takes it.
struct ConvolutionParts {
    int source = -1;  // the input, or the input of the PAD the convolution does instead
    memory::desc weights;
    const float* weight_values = nullptr;
    memory::desc bias;  // zero for none
    int bias_tensor = -1;
    Dims kernel;
    Dims strides;
    Dims dilation;
    Dims padding_before;
    Dims padding_after;
};

memory::desc any_layout(const memory::desc& desc) { return {desc.dims(), f32, memory::format_tag::any}; }

// Whether oneDNN made a primitive with one of its slow reference kernels.
bool is_reference(const dnnl::primitive_desc_base& descriptor) {
    return std::string_view(descriptor.impl_info_str()).find("ref") != std::string_view::npos;
}

}  // namespace

// The OpenMP runtime that Debian's oneDNN is built on (libgomp); declared here so that a compiler
// without its own OpenMP headers builds this file too.
extern "C" void omp_set_num_threads(int count);

void run_onednn_on_calling_thread_only() { omp_set_num_threads(1); }

// Creates one operator's primitive at a time; every failure names the operator being created.
class OnednnNetwork::Builder : OperatorChecks {
public:
    Builder(OnednnNetwork& owner, const TfliteModel& model, const FoldedConstants& constants,
            const std::vector<std::size_t>& operators, TensorBuffers& buffers, OnednnLayout layout)
        : OperatorChecks(model, constants), owner_(owner), model_(model), constants_(constants), buffers_(buffers),
          operators_(operators), blocked_(layout == OnednnLayout::blocked), handles_(model.tensors.size(), nullptr),
          layouts_(model.tensors.size()), copies_(model.tensors.size()), consumers_(model.tensors.size()),
          producers_(model.tensors.size(), no_producer), folded_pads_(model.tensors.size()) {
        for (int input : model.inputs) {
            handles_[input] = buffers.data(input);
            layouts_[input] = natural(input);
        }
        for (std::size_t index : operators) {
            for (int input : model.operators[index].inputs) {
                if (input >= 0) consumers_[input].push_back(index);
            }
            for (int output : model.operators[index].outputs) producers_[output] = index;
        }
        for (int output : model.outputs) model_outputs_.insert(output);
    }

    void build() {
        for (std::size_t index : operators_) {
            check_operator(index);
            if (absorbed_.contains(index)) continue;
            try {
                define(model_.operators[index]);
            } catch (const dnnl::error& error) {
                throw fail(std::string("cannot be created in oneDNN: ") + error.what());
            }
        }
    }

private:
    void define(const Operator& op) {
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
            case BuiltinOperator::reshape: return reshape(op);
            case BuiltinOperator::resize_bilinear: return resize_bilinear(op);
            case BuiltinOperator::depth_to_space: return depth_to_space(op);
            case BuiltinOperator::concatenation: return concatenation(op);
            default: throw fail("is not supported");
        }
    }

    // --- tensors ---

    const std::vector<float>* constant_or_null(int index) const { return index < 0 ? nullptr : constants_.find(index); }

    // Where a tensor's values are: a constant, a buffer, or memory made when its producer was created.
    void* handle(int index) {
        if (const auto* data = constant_or_null(index)) return const_cast<float*>(data->data());
        const auto& description = tensor(index);
        if (description.type != TensorType::float32) throw fail("has a tensor of a type other than float32: " + description.name);
        if (!description.data.empty()) throw fail("has a constant it cannot read: " + description.name);
        if (handles_[index] == nullptr) throw fail("reads a tensor that has no value yet: " + description.name);
        return handles_[index];
    }

    // The layout the file gives a tensor: NHWC for four dimensions, else row-major.
    memory::desc natural(int index) const {
        const auto& shape = tensor(index).shape;
        return shape.size() == 4 ? nhwc(shape) : plain(shape);
    }

    // The layout a tensor's values are kept in.
    memory::desc layout(int index) const { return constant_or_null(index) != nullptr ? natural(index) : layouts_[index]; }

    bool is_model_output(int index) const { return model_outputs_.contains(index); }

    // A tensor's values in the given layout: where they are kept, or a copy reordered into it
    // before the operator being created runs (once for all operators that read it so).
    memory read_as(int index, const memory::desc& wanted) {
        const memory kept(layout(index), owner_.engine_, handle(index));
        if (kept.get_desc() == wanted) return kept;
        for (const auto& copy : copies_[index]) {
            if (copy.get_desc() == wanted) return copy;
        }
        if (const auto* values = constant_or_null(index)) return reordered(kept.get_desc(), values->data(), wanted);
        const memory& copy = copies_[index].emplace_back(owned(wanted));
        add_step(dnnl::reorder(kept, copy), {{DNNL_ARG_FROM, kept}, {DNNL_ARG_TO, copy}});
        return copy;
    }

    // The values of a tensor as the file lays it out.
    memory read_natural(int index) { return read_as(index, natural(index)); }

    // Whether an output is kept in the file's layout: the model's outputs, and the tensors of other
    // than four dimensions, whose layout oneDNN does not choose.
    bool gives_natural(int output) const { return is_model_output(output) || tensor(output).shape.size() != 4; }

    // The layout for the output of an operator that keeps its input's layout.
    memory::desc kept_layout(int input, int output) const { return gives_natural(output) ? natural(input) : layout(input); }

    // Zeroed memory allocated here.
    memory owned(const memory::desc& desc) {
        auto& stored = owner_.owned_.emplace_back(desc, owner_.engine_);
        std::memset(stored.get_data_handle(), 0, stored.get_desc().get_size());
        return stored;
    }

    // Memory for an operator's output in the given layout: a buffer for a model output, which must
    // be in the file's layout, else memory allocated here.
    memory output_memory(int index, const memory::desc& desc) {
        if (handles_[index] != nullptr) throw fail("writes a tensor that already has a value");
        if (tensor(index).type != TensorType::float32) throw fail("has an output of a type other than float32");
        layouts_[index] = desc;
        if (is_model_output(index)) {
            if (desc != natural(index)) throw fail("gives a model output in a layout other than the file's");
            handles_[index] = buffers_.data(index);
            return {desc, owner_.engine_, handles_[index]};
        }
        const memory stored = owned(desc);
        handles_[index] = stored.get_data_handle();
        return stored;
    }

    // Memory for an operator's output in the file's layout, seen through `view` (the same bytes).
    memory natural_output(int index, const memory::desc& view) {
        const memory stored = output_memory(index, natural(index));
        return {view, owner_.engine_, stored.get_data_handle()};
    }

    // A weight copied into the layout its primitive chose.
    memory reordered(const memory::desc& given, const float* data, const memory::desc& chosen) {
        memory source(given, owner_.engine_, const_cast<float*>(data));
        if (given == chosen) return source;
        auto& target = owner_.owned_.emplace_back(chosen, owner_.engine_);
        dnnl::reorder(source, target).execute(owner_.stream_, source, target);
        owner_.stream_.wait();
        return target;
    }

    void add_step(dnnl::primitive primitive, std::unordered_map<int, memory> arguments) {
        owner_.steps_.push_back([primitive = std::move(primitive), arguments = std::move(arguments), &stream = owner_.stream_] {
            primitive.execute(stream, arguments);
        });
    }

    void append_activation(dnnl::post_ops& post_ops, Activation activation) const {
        switch (activation) {
            case Activation::none: return;
            case Activation::relu: return post_ops.append_eltwise(1.0f, algorithm::eltwise_relu, 0.0f, 0.0f);
            case Activation::relu_n1_to_1: return post_ops.append_eltwise(1.0f, algorithm::eltwise_clip, -1.0f, 1.0f);
            case Activation::relu6: return post_ops.append_eltwise(1.0f, algorithm::eltwise_clip, 0.0f, 6.0f);
            default: throw fail("with fused activation " + activation_name(activation) + " is not supported");
        }
    }

    dnnl::primitive_attr attributes(const dnnl::post_ops& post_ops) const {
        dnnl::primitive_attr attr;
        attr.set_post_ops(post_ops);
        return attr;
    }

    // The one operator that reads a tensor, when nothing else (the caller included) does.
    std::optional<std::size_t> only_consumer(int index) const {
        if (is_model_output(index) || consumers_[index].size() != 1) return std::nullopt;
        return consumers_[index].front();
    }

    // The operators after a convolution that only it feeds, as post-ops: a residual ADD of a tensor
    // computed before the convolution, read in `residual_layout`, a LOGISTIC. (A PReLU post-op
    // would make oneDNN fall back to its reference convolution.)
    void extend_chain(std::size_t head, Fusion& fusion, const memory::desc& residual_layout) {
        const auto& shape = tensor(fusion.output).shape;
        while (const auto next = only_consumer(fusion.output)) {
            const auto& follower = model_.operators[*next];
            if (follower.outputs.size() != 1 || tensor(follower.outputs[0]).shape != shape) break;
            if (follower.is(BuiltinOperator::add) && follower.inputs.size() == 2) {
                const int other = follower.inputs[0] == fusion.output ? follower.inputs[1] : follower.inputs[0];
                const bool ready = other >= 0 && constant_or_null(other) == nullptr && handles_[other] != nullptr &&
                                   (producers_[other] == no_producer || producers_[other] < head);
                if (!ready || tensor(other).shape != shape) break;
                fusion.residuals.emplace_back(fusion.post_ops.len(), other);
                fusion.post_ops.append_binary(algorithm::binary_add, residual_layout);
                check_operator(*next);
                append_activation(fusion.post_ops, follower.options.activation);
            } else if (follower.is(BuiltinOperator::logistic)) {
                fusion.post_ops.append_eltwise(1.0f, algorithm::eltwise_logistic, 0.0f, 0.0f);
            } else {
                break;
            }
            fusion.absorbed.push_back(*next);
            fusion.output = follower.outputs[0];
        }
        check_operator(head);
    }

    // --- operators ---

    // CONV_2D with its filter [out, height, width, in per group]; DEPTHWISE_CONV_2D with its
    // filter [1, height, width, channels * multiplier].
    ConvolutionParts convolution_parts(const Operator& op, bool depthwise) {
        const auto& options = op.options;
        const auto& filter = convolution_filter(op);
        const int input_channels = tensor(op.inputs[0]).shape[3];
        const int output_channels = depthwise ? filter[3] : filter[0];
        ConvolutionParts parts;
        if (depthwise) {
            const int multiplier = depthwise_multiplier(op);
            const memory::dim kernel_row = static_cast<memory::dim>(filter[2]) * filter[3];
            parts.weights = memory::desc({input_channels, multiplier, 1, filter[1], filter[2]}, f32,
                                         {multiplier, 1, 1, kernel_row, filter[3]});
        } else {
            const int groups = convolution_groups(op);
            parts.weights = groups == 1
                                ? memory::desc({filter[0], filter[3], filter[1], filter[2]}, f32, memory::format_tag::ohwi)
                                : memory::desc({groups, filter[0] / groups, filter[3], filter[1], filter[2]}, f32,
                                               memory::format_tag::gohwi);
        }
        parts.weight_values = constant(op.inputs[1]).data();
        auto [pad_h, pad_w] = window_padding(op, filter[1], filter[2], output_channels);
        parts.source = op.inputs[0];
        if (const auto& folded = folded_pads_[parts.source]) {
            pad_h.before += folded->height.before;
            pad_h.after += folded->height.after;
            pad_w.before += folded->width.before;
            pad_w.after += folded->width.after;
            parts.source = folded->input;
        }
        if (bias(op, output_channels) != nullptr) {
            parts.bias = memory::desc({output_channels}, f32, memory::format_tag::a);
            parts.bias_tensor = op.inputs[2];
        }
        parts.kernel = {filter[1], filter[2]};
        parts.strides = {options.stride_h, options.stride_w};
        parts.dilation = {options.dilation_h - 1, options.dilation_w - 1};
        parts.padding_before = {pad_h.before, pad_w.before};
        parts.padding_after = {pad_h.after, pad_w.after};
        return parts;
    }

    void convolution(const Operator& op, bool depthwise) {
        const std::size_t head = checked_operator();
        const ConvolutionParts parts = convolution_parts(op, depthwise);
        if (blocked_ && !depthwise) {
            if (const auto next = fusable_depthwise(op, parts)) {
                if (convolution_with_depthwise(head, op, parts, *next)) return;
            }
        }
        // The layouts oneDNN chooses for the convolution alone, which its post-ops then keep: given
        // a residual operand whose layout is left to it, oneDNN may pick a kernel that broadcasts
        // the operand wrongly, and given only some layouts, its reference kernel. A convolution
        // that gives a model output reads and writes NHWC.
        auto source_layout = nhwc(tensor(parts.source).shape);
        auto output_layout = nhwc(tensor(op.outputs[0]).shape);
        Fusion fusion = convolution_chain(head, op, output_layout);
        if (blocked_ && !is_model_output(fusion.output)) {
            const auto alone = convolution_descriptor(parts, any_layout(source_layout), any_layout(output_layout), {});
            source_layout = alone.src_desc();
            output_layout = alone.dst_desc();
            fusion = convolution_chain(head, op, output_layout);
        }
        const auto descriptor = convolution_descriptor(parts, source_layout, output_layout, fusion.post_ops);
        auto arguments = convolution_arguments(parts, descriptor);
        add_convolution_step(descriptor, fusion, std::move(arguments));
    }

    Fusion convolution_chain(std::size_t head, const Operator& op, const memory::desc& residual_layout) {
        Fusion fusion;
        append_activation(fusion.post_ops, op.options.activation);
        fusion.output = op.outputs[0];
        extend_chain(head, fusion, residual_layout);
        return fusion;
    }

    dnnl::convolution_forward::primitive_desc convolution_descriptor(const ConvolutionParts& parts, const memory::desc& source,
                                                                     const memory::desc& output, const dnnl::post_ops& post_ops) {
        const dnnl::convolution_forward::desc description(inference, algorithm::convolution_direct, source,
                                                          any_layout(parts.weights), parts.bias, output, parts.strides,
                                                          parts.dilation, parts.padding_before, parts.padding_after);
        return {description, attributes(post_ops), owner_.engine_};
    }

    std::unordered_map<int, memory> convolution_arguments(const ConvolutionParts& parts,
                                                         const dnnl::convolution_forward::primitive_desc& descriptor) {
        std::unordered_map<int, memory> arguments;
        arguments[DNNL_ARG_SRC] = read_as(parts.source, descriptor.src_desc());
        arguments[DNNL_ARG_WEIGHTS] = reordered(parts.weights, parts.weight_values, descriptor.weights_desc());
        if (parts.bias_tensor >= 0) arguments[DNNL_ARG_BIAS] = {parts.bias, owner_.engine_, handle(parts.bias_tensor)};
        return arguments;
    }

    // The residual operands and the output, then the primitive's step; the operators the chain
    // took in are done.
    void add_convolution_step(const dnnl::convolution_forward::primitive_desc& descriptor, const Fusion& fusion,
                              std::unordered_map<int, memory> arguments) {
        for (const auto& [post_op, other] : fusion.residuals) {
            const int argument = DNNL_ARG_ATTR_MULTIPLE_POST_OP(post_op) | DNNL_ARG_SRC_1;
            arguments[argument] = read_as(other, descriptor.query_md(dnnl::query::exec_arg_md, argument));
        }
        arguments[DNNL_ARG_DST] = output_memory(fusion.output, descriptor.dst_desc());
        absorbed_.insert(fusion.absorbed.begin(), fusion.absorbed.end());
        add_step(dnnl::convolution_forward(descriptor), std::move(arguments));
    }

    // The depthwise 3x3 convolution that alone reads a 1x1 convolution's output, when oneDNN can
    // compute it from the rows of that output as they are made: stride 1 or 2 and the padding
    // oneDNN derives (before of 1 or 0, after to the output of ceil(size / stride)).
    std::optional<std::size_t> fusable_depthwise(const Operator& op, const ConvolutionParts& parts) {
        if (parts.kernel != Dims{1, 1} || parts.strides != Dims{1, 1} || parts.padding_before != Dims{0, 0} ||
            parts.padding_after != Dims{0, 0}) {
            return std::nullopt;
        }
        const auto next = only_consumer(op.outputs[0]);
        if (!next) return std::nullopt;
        const auto& follower = model_.operators[*next];
        if (!follower.is(BuiltinOperator::depthwise_conv_2d) || follower.inputs[0] != op.outputs[0] ||
            is_model_output(follower.outputs[0])) {
            return std::nullopt;
        }
        check_operator(*next);
        const auto tail = convolution_parts(follower, true);
        const auto& filter = tensor(follower.inputs[1]).shape;
        const int stride = follower.options.stride_h;
        const bool fits = filter[3] == tensor(op.outputs[0]).shape[3] && tail.kernel == Dims{3, 3} &&
                          tail.source == op.outputs[0] && tail.dilation == Dims{0, 0} &&
                          tail.strides == Dims{stride, stride} && (stride == 1 || stride == 2) &&
                          tail.padding_before[0] == tail.padding_before[1] && tail.padding_before[0] <= 1 &&
                          derived_padding_fits(op.outputs[0], follower.outputs[0], tail);
        return fits ? next : std::nullopt;
    }

    // oneDNN's fused depthwise output is ceil(size / stride) with the padding before as given.
    bool derived_padding_fits(int input, int output, const ConvolutionParts& tail) const {
        const auto& in = tensor(input).shape;
        const auto& out = tensor(output).shape;
        for (int d = 0; d < 2; ++d) {
            const auto stride = tail.strides[d];
            const auto size = in[1 + d];
            if (out[1 + d] != (size + stride - 1) / stride) return false;
            if ((out[1 + d] - 1) * stride + 3 - size - tail.padding_before[d] != tail.padding_after[d]) return false;
        }
        return true;
    }

    // The 1x1 convolution with the depthwise one that follows as its post-op; false, and nothing
    // made, when oneDNN has only its reference kernel for the pair.
    bool convolution_with_depthwise(std::size_t head, const Operator& op, const ConvolutionParts& parts, std::size_t next) {
        const auto& follower = model_.operators[next];
        check_operator(next);
        const ConvolutionParts tail = convolution_parts(follower, true);
        Fusion fusion;
        append_activation(fusion.post_ops, op.options.activation);
        fusion.post_ops.append_dw(f32, f32, f32, 3, tail.strides[0], tail.padding_before[0], 0, {});
        append_activation(fusion.post_ops, follower.options.activation);
        fusion.absorbed.push_back(next);
        fusion.output = follower.outputs[0];
        check_operator(head);
        // oneDNN's kernel for the pair reads the 1x1 convolution's bias even when it has none.
        ConvolutionParts pointwise = parts;
        const int channels = tensor(op.outputs[0]).shape[3];
        if (pointwise.bias_tensor < 0) pointwise.bias = memory::desc({channels}, f32, memory::format_tag::a);
        std::optional<dnnl::convolution_forward::primitive_desc> descriptor;
        try {
            // With a depthwise post-op, oneDNN gives out that convolution's result in place of
            // the 1x1 convolution's output.
            descriptor = convolution_descriptor(pointwise, any_layout(nhwc(tensor(parts.source).shape)),
                                                any_layout(nhwc(tensor(op.outputs[0]).shape)), fusion.post_ops);
        } catch (const dnnl::error&) {
            return false;
        }
        if (is_reference(*descriptor)) return false;
        auto arguments = convolution_arguments(parts, *descriptor);
        if (parts.bias_tensor < 0) arguments[DNNL_ARG_BIAS] = owned(pointwise.bias);
        constexpr int dw_weights = DNNL_ARG_ATTR_POST_OP_DW | DNNL_ARG_WEIGHTS;
        constexpr int dw_bias = DNNL_ARG_ATTR_POST_OP_DW | DNNL_ARG_BIAS;
        arguments[dw_weights] = reordered(tail.weights, tail.weight_values, descriptor->query_md(dnnl::query::exec_arg_md, dw_weights));
        const auto bias_desc = descriptor->query_md(dnnl::query::exec_arg_md, dw_bias);
        arguments[dw_bias] = tail.bias_tensor >= 0 ? memory(bias_desc, owner_.engine_, handle(tail.bias_tensor)) : owned(bias_desc);
        add_convolution_step(*descriptor, fusion, std::move(arguments));
        return true;
    }

    // Elementwise addition; the second operand may be broadcast along the first's dimensions.
    void add(const Operator& op) {
        require(op, 2, 2);
        const auto& output = tensor(op.outputs[0]).shape;
        int full = op.inputs[0];
        int other = op.inputs[1];
        if (tensor(full).shape != output) std::swap(full, other);
        if (tensor(full).shape != output) throw fail("is supported with one operand of the output's shape only");
        auto other_shape = tensor(other).shape;
        if (other_shape.size() > output.size()) throw fail("has inputs that cannot be broadcast together");
        other_shape.insert(other_shape.begin(), output.size() - other_shape.size(), 1);
        for (std::size_t d = 0; d < output.size(); ++d) {
            if (other_shape[d] != output[d] && other_shape[d] != 1) throw fail("has inputs that cannot be broadcast together");
        }
        dnnl::post_ops post_ops;
        append_activation(post_ops, op.options.activation);
        if (tensor(other).shape == output) {
            // Same shapes: both operands in the layout the first one is kept in.
            const auto desc = kept_layout(full, op.outputs[0]);
            const dnnl::binary::desc description(algorithm::binary_add, desc, desc, desc);
            const dnnl::binary::primitive_desc descriptor(description, attributes(post_ops), owner_.engine_);
            add_step(dnnl::binary(descriptor), {{DNNL_ARG_SRC_0, read_as(full, desc)},
                                                {DNNL_ARG_SRC_1, read_as(other, desc)},
                                                {DNNL_ARG_DST, output_memory(op.outputs[0], desc)}});
            return;
        }
        const dnnl::binary::desc description(algorithm::binary_add, plain(output), plain(other_shape), plain(output));
        const dnnl::binary::primitive_desc descriptor(description, attributes(post_ops), owner_.engine_);
        const memory first = read_natural(full);
        const memory second = read_natural(other);
        add_step(dnnl::binary(descriptor), {{DNNL_ARG_SRC_0, {plain(output), owner_.engine_, first.get_data_handle()}},
                                            {DNNL_ARG_SRC_1, {plain(other_shape), owner_.engine_, second.get_data_handle()}},
                                            {DNNL_ARG_DST, natural_output(op.outputs[0], plain(output))}});
    }

    void pooling(const Operator& op, algorithm kind, int kernel_h, int kernel_w, int stride_h, int stride_w,
                 const std::pair<WindowPadding, WindowPadding>& padding) {
        const auto& [pad_h, pad_w] = padding;
        const auto source_desc = kept_layout(op.inputs[0], op.outputs[0]);
        auto output_shape = tensor(op.inputs[0]).shape;
        output_shape[1] = (output_shape[1] + pad_h.before + pad_h.after - kernel_h) / stride_h + 1;
        output_shape[2] = (output_shape[2] + pad_w.before + pad_w.after - kernel_w) / stride_w + 1;
        const bool natural_output_layout = gives_natural(op.outputs[0]);
        const auto output_desc = natural_output_layout ? nhwc(output_shape) : any_layout(nhwc(output_shape));
        dnnl::post_ops post_ops;
        append_activation(post_ops, op.options.activation);
        const dnnl::pooling_forward::desc description(inference, kind, source_desc, output_desc, {stride_h, stride_w},
                                                      {kernel_h, kernel_w}, {pad_h.before, pad_w.before},
                                                      {pad_h.after, pad_w.after});
        const dnnl::pooling_forward::primitive_desc descriptor(description, attributes(post_ops), owner_.engine_);
        add_step(dnnl::pooling_forward(descriptor), {{DNNL_ARG_SRC, read_as(op.inputs[0], source_desc)},
                                                     {DNNL_ARG_DST, natural_output_layout ? natural_output(op.outputs[0], output_desc)
                                                                                          : output_memory(op.outputs[0], descriptor.dst_desc())}});
    }

    void max_pool(const Operator& op) {
        check_max_pool(op);
        const auto& options = op.options;
        if (options.dilation_h != 1 || options.dilation_w != 1) throw fail("with dilation is not supported");
        const auto padding = window_padding(op, options.filter_h, options.filter_w, tensor(op.inputs[0]).shape[3]);
        pooling(op, algorithm::pooling_max, options.filter_h, options.filter_w, options.stride_h, options.stride_w, padding);
    }

    // Only the spatial mean of an NHWC tensor (axes 1 and 2), as an average pooling over all of it.
    void mean(const Operator& op) {
        check_mean(op);
        if (op.options.activation != Activation::none) throw fail("with a fused activation is not supported");
        const auto& input = tensor(op.inputs[0]).shape;
        pooling(op, algorithm::pooling_avg_exclude_padding, input[1], input[2], input[1], input[2], {});
    }

    void fully_connected(const Operator& op) {
        const int rows = fully_connected_rows(op);
        const auto& options = op.options;
        const auto& weights = constant(op.inputs[1]);
        const auto& weights_shape = tensor(op.inputs[1]).shape;  // [out, in]
        const bool has_bias = bias(op, weights_shape[0]) != nullptr;
        const auto source_desc = plain({rows, weights_shape[1]});
        const auto output_desc = plain({rows, weights_shape[0]});
        const auto weights_given = plain(weights_shape);
        const memory::desc bias_desc = has_bias ? plain({weights_shape[0]}) : memory::desc();
        dnnl::post_ops post_ops;
        append_activation(post_ops, options.activation);
        const dnnl::inner_product_forward::desc description(inference, source_desc, any_layout(weights_given), bias_desc, output_desc);
        const dnnl::inner_product_forward::primitive_desc descriptor(description, attributes(post_ops), owner_.engine_);
        std::unordered_map<int, memory> arguments{
            {DNNL_ARG_SRC, {source_desc, owner_.engine_, read_natural(op.inputs[0]).get_data_handle()}},
            {DNNL_ARG_WEIGHTS, reordered(weights_given, weights.data(), descriptor.weights_desc())}};
        if (has_bias) arguments[DNNL_ARG_BIAS] = {bias_desc, owner_.engine_, handle(op.inputs[2])};
        arguments[DNNL_ARG_DST] = natural_output(op.outputs[0], output_desc);
        add_step(dnnl::inner_product_forward(descriptor), std::move(arguments));
    }

    void logistic(const Operator& op) {
        require(op, 1, 1);
        expect_output(op, tensor(op.inputs[0]).shape);
        const auto desc = kept_layout(op.inputs[0], op.outputs[0]);
        const dnnl::eltwise_forward::desc description(inference, algorithm::eltwise_logistic, desc, 0.0f, 0.0f);
        const dnnl::eltwise_forward::primitive_desc descriptor(description, owner_.engine_);
        add_step(dnnl::eltwise_forward(descriptor), {{DNNL_ARG_SRC, read_as(op.inputs[0], desc)},
                                                     {DNNL_ARG_DST, output_memory(op.outputs[0], desc)}});
    }

    void prelu(const Operator& op) {
        const auto& slopes = prelu_slopes(op);
        const auto& shape = tensor(op.inputs[0]).shape;
        const auto slopes_given = nhwc({1, 1, 1, shape[3]});
        const auto desc = kept_layout(op.inputs[0], op.outputs[0]);
        const dnnl::prelu_forward::desc description(inference, desc, any_layout(slopes_given));
        const dnnl::prelu_forward::primitive_desc descriptor(description, owner_.engine_);
        add_step(dnnl::prelu_forward(descriptor),
                 {{DNNL_ARG_SRC, read_as(op.inputs[0], desc)},
                  {DNNL_ARG_WEIGHTS, reordered(slopes_given, slopes.data(), descriptor.weights_desc())},
                  {DNNL_ARG_DST, output_memory(op.outputs[0], desc)}});
    }

    // A PAD of the height and width of an NHWC tensor that only a convolution reads is left to
    // the convolution; any other is a copy into the zeroed middle of its output.
    void pad(const Operator& op) {
        const auto padding = paddings(op);
        const auto& input = tensor(op.inputs[0]).shape;
        const std::size_t rank = input.size();
        const auto padded = tensor(op.outputs[0]).shape;
        Dims offsets;
        for (const auto& [before, after] : padding) offsets.push_back(before);
        const int output = op.outputs[0];
        const auto consumer = only_consumer(output);
        const bool spatial_only = rank == 4 && padding[0] == std::pair{0, 0} && padding[3] == std::pair{0, 0};
        if (spatial_only && consumer && is_convolution(model_.operators[*consumer]) &&
            model_.operators[*consumer].inputs[0] == output) {
            folded_pads_[output] = FoldedPad{op.inputs[0], {padding[1].first, padding[1].second}, {padding[2].first, padding[2].second}};
            return;
        }
        const auto output_desc = plain(padded);
        const memory destination = natural_output(output, output_desc);
        const memory middle(output_desc.submemory_desc(dims_of(input), offsets), owner_.engine_, destination.get_data_handle());
        const memory source(plain(input), owner_.engine_, read_natural(op.inputs[0]).get_data_handle());
        const dnnl::reorder::primitive_desc descriptor(source, middle);
        add_step(dnnl::reorder(descriptor), {{DNNL_ARG_FROM, source}, {DNNL_ARG_TO, middle}});
    }

    static bool is_convolution(const Operator& op) {
        return op.is(BuiltinOperator::conv_2d) || op.is(BuiltinOperator::depthwise_conv_2d);
    }

    // The same values under the output's shape: the input's memory, or a copy into a buffer.
    void reshape(const Operator& op) {
        check_reshape(op);
        const auto count = static_cast<memory::dim>(element_count(tensor(op.inputs[0])));
        const int output = op.outputs[0];
        if (!is_model_output(output) && constant_or_null(op.inputs[0]) == nullptr) {
            if (handles_[output] != nullptr) throw fail("writes a tensor that already has a value");
            handles_[output] = read_natural(op.inputs[0]).get_data_handle();
            layouts_[output] = natural(output);
            return;
        }
        const memory::desc flat({count}, f32, memory::format_tag::a);
        const memory source(flat, owner_.engine_, read_natural(op.inputs[0]).get_data_handle());
        const memory destination = natural_output(output, flat);
        const dnnl::reorder::primitive_desc descriptor(source, destination);
        add_step(dnnl::reorder(descriptor), {{DNNL_ARG_FROM, source}, {DNNL_ARG_TO, destination}});
    }

    // Half-pixel centres on oneDNN's linear resampling, the other rules on the host.
    void resize_bilinear(const Operator& op) {
        resize_size(op);
        const auto& input = tensor(op.inputs[0]).shape;
        const auto& options = op.options;
        const auto output_desc = nhwc(tensor(op.outputs[0]).shape);
        if (!options.half_pixel_centers) {
            const BilinearResize resize(input, tensor(op.outputs[0]).shape, options.align_corners,
                                        static_cast<const float*>(read_natural(op.inputs[0]).get_data_handle()),
                                        static_cast<float*>(output_memory(op.outputs[0], output_desc).get_data_handle()));
            owner_.steps_.push_back([resize] { resize.run(); });
            return;
        }
        const auto source_desc = kept_layout(op.inputs[0], op.outputs[0]);
        const dnnl::resampling_forward::desc description(inference, algorithm::resampling_linear, source_desc,
                                                         is_model_output(op.outputs[0]) ? output_desc : any_layout(output_desc));
        const dnnl::resampling_forward::primitive_desc descriptor(description, owner_.engine_);
        add_step(dnnl::resampling_forward(descriptor), {{DNNL_ARG_SRC, read_as(op.inputs[0], source_desc)},
                                                        {DNNL_ARG_DST, output_memory(op.outputs[0], descriptor.dst_desc())}});
    }

    // A copy between two views of the same six dimensions (n, y, block row, x, block column, c).
    void depth_to_space(const Operator& op) {
        const int block = depth_to_space_block(op);
        const auto& input = tensor(op.inputs[0]).shape;
        const int channels = input[3] / (block * block);
        const Dims dims{input[0], input[1], block, input[2], block, channels};
        const memory::dim c = channels;
        const memory::dim b = block;
        const memory::dim w = input[2];
        const memory::dim h = input[1];
        const memory::desc source_desc(dims, f32, {h * w * b * b * c, w * b * b * c, b * c, b * b * c, c, 1});
        const memory::desc output_desc(dims, f32, row_major_strides(dims));
        const memory source(source_desc, owner_.engine_, read_natural(op.inputs[0]).get_data_handle());
        const memory destination = natural_output(op.outputs[0], output_desc);
        const dnnl::reorder::primitive_desc descriptor(source, destination);
        add_step(dnnl::reorder(descriptor), {{DNNL_ARG_FROM, source}, {DNNL_ARG_TO, destination}});
    }

    void concatenation(const Operator& op) {
        if (op.inputs.empty() || op.outputs.size() != 1) throw fail("needs inputs and one output");
        if (op.options.activation != Activation::none) throw fail("with a fused activation is not supported");
        const auto& output = tensor(op.outputs[0]).shape;
        const int rank = static_cast<int>(output.size());
        const int axis = op.options.axis < 0 ? op.options.axis + rank : op.options.axis;
        if (axis < 0 || axis >= rank) throw fail("has an axis outside its tensors' dimensions");
        std::vector<memory::desc> parts;
        std::unordered_map<int, memory> arguments;
        int axis_total = 0;
        for (int input : op.inputs) {
            const auto& shape = tensor(input).shape;
            if (static_cast<int>(shape.size()) != rank) throw fail("has inputs of different ranks");
            for (int d = 0; d < rank; ++d) {
                if (d != axis && shape[d] != output[d]) throw fail("has inputs whose shapes do not match");
            }
            axis_total += shape[axis];
            arguments[DNNL_ARG_MULTIPLE_SRC + static_cast<int>(parts.size())] =
                memory(plain(shape), owner_.engine_, read_natural(input).get_data_handle());
            parts.push_back(plain(shape));
        }
        if (axis_total != output[axis]) throw fail("has an output whose shape does not match its inputs");
        const dnnl::concat::primitive_desc descriptor(plain(output), axis, parts, owner_.engine_);
        arguments[DNNL_ARG_DST] = natural_output(op.outputs[0], plain(output));
        add_step(dnnl::concat(descriptor), std::move(arguments));
    }

    OnednnNetwork& owner_;
    const TfliteModel& model_;
    const FoldedConstants& constants_;
    TensorBuffers& buffers_;
    const std::vector<std::size_t>& operators_;
    const bool blocked_;
    std::vector<void*> handles_;
    // The layout of each computed tensor, in oneDNN's (N, C, H, W) order for four dimensions, and
    // the copies of it reordered into other layouts.
    std::vector<memory::desc> layouts_;
    std::vector<std::vector<memory>> copies_;
    std::vector<std::vector<std::size_t>> consumers_;
    std::vector<std::size_t> producers_;
    std::vector<std::optional<FoldedPad>> folded_pads_;
    std::set<int> model_outputs_;
    std::set<std::size_t> absorbed_;
};

OnednnNetwork::OnednnNetwork(const TfliteModel& model, const FoldedConstants& constants,
                             const std::vector<std::size_t>& operators, TensorBuffers& buffers, OnednnLayout layout)
    : engine_(dnnl::engine::kind::cpu, 0), stream_(engine_), model_path_(model.path) {
    run_onednn_on_calling_thread_only();
    Builder(*this, model, constants, operators, buffers, layout).build();
}

void OnednnNetwork::run() {
    run_onednn_on_calling_thread_only();
    try {
        for (const auto& step : steps_) step();
        stream_.wait();
    } catch (const dnnl::error& error) {
        throw RuntimeError("Model file " + model_path_ + ": inference failed in oneDNN (" + error.what() + ")");
    }
}

}  // namespace corvalo::inference
