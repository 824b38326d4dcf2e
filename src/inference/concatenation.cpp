/*
 * Joins float tensors along one axis by copying contiguous blocks. The constructor checks the
 * shapes and resolves each input to a data pointer and a block size, so run is left with plain
 * copies. Those pointers are kept, so the constants and buffers behind them must stay in place
 * while run is used.
 */
#include "inference/concatenation.hpp"

#include <algorithm>

namespace corvalo::inference {

Concatenation::Concatenation(const TfliteModel& model, const FoldedConstants& constants, std::size_t operator_index,
                             TensorBuffers& buffers) {
    const auto& op = model.operators.at(operator_index);
    auto fail = [&](const std::string& problem) { return operator_error(model, operator_index, problem); };
    if (op.inputs.empty() || op.outputs.size() != 1) throw fail("needs inputs and one output");
    if (op.options.activation != Activation::none) throw fail("with a fused activation is not supported");
    const auto& output = model.tensors[op.outputs[0]];
    if (output.type != TensorType::float32) throw fail("needs a float32 output");
    const int rank = static_cast<int>(output.shape.size());
    // A negative axis counts from the end: -1 with rank 4 becomes 3, while -5 becomes -1 and is
    // refused below.
    const int axis = op.options.axis < 0 ? op.options.axis + rank : op.options.axis;
    if (axis < 0 || axis >= rank) throw fail("has an axis outside its tensors' dimensions");
    for (int d = 0; d < axis; ++d) outer_count_ *= static_cast<std::size_t>(output.shape[d]);

    int axis_total = 0;
    for (int input : op.inputs) {
        const auto* constant = constants.find(input);
        // The sign test comes first so that a negative index never reaches the buffer lookup or
        // model.tensors.
        if (input < 0 || (constant == nullptr && !buffers.has(input)) || model.tensors[input].type != TensorType::float32) {
            throw fail("needs float32 inputs");
        }
        const auto& shape = model.tensors[input].shape;
        if (static_cast<int>(shape.size()) != rank) throw fail("has inputs of different ranks");
        for (int d = 0; d < rank; ++d) {
            if (d != axis && shape[d] != output.shape[d]) throw fail("has inputs whose shapes do not match");
        }
        axis_total += shape[axis];
        const float* data = constant != nullptr ? constant->data() : buffers.data(input);
        // A block is what one input adds per outer step: a 2x3x4 input joined on axis 1 has 24
        // values over 2 steps, so 12. The max avoids dividing by zero when a leading dimension is
        // 0.
        parts_.push_back({data, element_count(model.tensors[input]) / std::max<std::size_t>(outer_count_, 1)});
    }
    // With the other dimensions already matched, this makes the blocks add up to exactly the
    // output's size.
    if (axis_total != output.shape[axis]) throw fail("has an output whose shape does not match its inputs");
    output_ = buffers.data(op.outputs[0]);
}

// Blocks of 12 and 8 advance the destination by 20 per outer step, and step 1 reads them from
// offsets 12 and 8. Parts keep the operator's input order.
void Concatenation::run() {
    float* destination = output_;
    for (std::size_t outer = 0; outer < outer_count_; ++outer) {
        for (const auto& part : parts_) {
            destination = std::copy_n(part.data + outer * part.block, part.block, destination);
        }
    }
}

}  // namespace corvalo::inference
