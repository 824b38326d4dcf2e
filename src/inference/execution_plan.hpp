#pragma once
// Order of execution of a model: XNNPACK subgraphs interleaved with the operators run outside them.

#include <cstddef>
#include <vector>

#include "inference/constant_folding.hpp"
#include "inference/tflite_model.hpp"

namespace corvalo::inference {

// Whether an operator runs outside XNNPACK (this XNNPACK version has no concatenation).
bool runs_outside_subgraph(const Operator& op);

struct ExecutionStage {
    // Operators of one XNNPACK subgraph, then operators run outside it, each in model order.
    std::vector<std::size_t> subgraph_operators;
    std::vector<std::size_t> outside_operators;
};

struct ExecutionPlan {
    std::vector<ExecutionStage> stages;
    // Tensors that need a buffer of their own: the model's inputs and outputs and every tensor
    // passed between a subgraph and anything outside it.
    std::vector<bool> needs_buffer;
};

// Puts each operator in the earliest stage its inputs allow, so that a model whose outside
// operators only gather its final results has a single subgraph. Folded operators are left out.
// Fails with RuntimeError naming the model file for an operator that reads a tensor before any
// operator writes it or writes a tensor twice, and for an output that nothing computes.
ExecutionPlan plan_execution(const TfliteModel& model, const FoldedConstants& constants);

}  // namespace corvalo::inference
