/*
 * Assigns operators to stages in a single pass over the model order. Each operator's stage follows
 * from what was recorded when the producers of its inputs were placed, so producers must come
 * first, and the same pass rejects a model where they do not. Tensors that leave a subgraph are
 * marked for a buffer along the way, and the model's own inputs and outputs at the end.
 */
#include "inference/execution_plan.hpp"

#include <algorithm>

namespace corvalo::inference {

bool runs_outside_subgraph(const Operator& op) { return op.is(BuiltinOperator::concatenation); }

ExecutionPlan plan_execution(const TfliteModel& model, const FoldedConstants& constants) {
    constexpr int none = -1;
    // The data test adds constants that are not float, such as int32 axes, which the folded
    // constants do not hold.
    auto is_constant = [&](int t) { return constants.find(t) != nullptr || !model.tensors[t].data.empty(); };
    const std::size_t tensor_count = model.tensors.size();
    // Stage after which a tensor is ready for a subgraph, and whether it was made outside one.
    std::vector<std::size_t> ready_stage(tensor_count, 0);
    std::vector<int> producer_stage(tensor_count, none);
    std::vector<bool> made_outside(tensor_count, false);

    ExecutionPlan plan;
    plan.needs_buffer.assign(tensor_count, false);
    // The reference is valid only until a later call grows the vector, so it is used at once.
    auto stage = [&](std::size_t index) -> ExecutionStage& {
        if (plan.stages.size() <= index) plan.stages.resize(index + 1);
        return plan.stages[index];
    };

    std::vector<bool> available(tensor_count, false);
    for (int input : model.inputs) available[input] = true;
    for (std::size_t t = 0; t < tensor_count; ++t) {
        if (is_constant(static_cast<int>(t))) available[t] = true;
    }

    for (std::size_t index = 0; index < model.operators.size(); ++index) {
        if (constants.is_folded(index)) continue;
        const auto& op = model.operators[index];
        for (int input : op.inputs) {
            if (input >= 0 && !available[input]) throw operator_error(model, index, "reads a tensor no earlier operator writes");
        }
        for (int output : op.outputs) {
            // This also refuses an operator that writes to a model input or a constant.
            if (available[output]) throw operator_error(model, index, "writes a tensor that already has a value");
            available[output] = true;
        }
        const bool outside = runs_outside_subgraph(op);
        // With no computed input the stage stays 0. A convolution and a CONCATENATION of its
        // result share stage 0; a convolution reading that result moves to stage 1.
        std::size_t level = 0;
        for (int input : op.inputs) {
            if (input < 0 || is_constant(input)) continue;
            // A subgraph reads a result made outside only in the next stage; an outside operator
            // runs after the subgraph of its stage, so it reads either kind in the same stage.
            const std::size_t needed = made_outside[input] && !outside ? ready_stage[input] + 1 : ready_stage[input];
            level = std::max(level, needed);
        }
        (outside ? stage(level).outside_operators : stage(level).subgraph_operators).push_back(index);
        for (int output : op.outputs) {
            ready_stage[output] = level;
            producer_stage[output] = static_cast<int>(level);
            made_outside[output] = outside;
        }
        for (int input : op.inputs) {
            if (input < 0 || is_constant(input)) continue;
            // A tensor stays internal only when one subgraph both makes and reads it. A model
            // input has producer stage -1, which equals no level, so it crosses.
            const bool crosses = outside || made_outside[input] || producer_stage[input] != static_cast<int>(level);
            if (crosses) plan.needs_buffer[input] = true;
        }
        if (outside) {
            for (int output : op.outputs) plan.needs_buffer[output] = true;
        }
    }
    for (int output : model.outputs) {
        // A constant output is refused too, as no operator of the plan would write it.
        if (!available[output] || is_constant(output)) {
            throw RuntimeError("Model file " + model.path + ": output " + model.tensors[output].name + " is not computed");
        }
    }
    for (int input : model.inputs) plan.needs_buffer[input] = true;
    for (int output : model.outputs) plan.needs_buffer[output] = true;
    return plan;
}

}  // namespace corvalo::inference
