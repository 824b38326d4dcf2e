#pragma once
// One XNNPACK subgraph built from a run of a model's operators, with its runtime.

#include <pthreadpool.h>
#include <xnnpack.h>

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "inference/constant_folding.hpp"
#include "inference/tensor_buffers.hpp"
#include "inference/tflite_model.hpp"

namespace corvalo::inference {

class XnnpackSubgraph {
public:
    // Builds the operators into a subgraph whose external values are the tensors that have a buffer.
    // Fails with RuntimeError naming the model file, the operator and its index for an operator or
    // option that is not supported. The model, constants, buffers and pool must outlive this object.
    XnnpackSubgraph(const TfliteModel& model, const FoldedConstants& constants,
                    const std::vector<std::size_t>& operators, TensorBuffers& buffers, pthreadpool_t pool);
    ~XnnpackSubgraph();
    XnnpackSubgraph(const XnnpackSubgraph&) = delete;
    XnnpackSubgraph& operator=(const XnnpackSubgraph&) = delete;

    void run();

private:
    class Builder;
    xnn_runtime_t runtime_ = nullptr;
    // Weights made here (zero biases, reshaped slopes); XNNPACK keeps pointers to them.
    std::deque<std::vector<float>> owned_weights_;
    std::string model_path_;
};

}  // namespace corvalo::inference
