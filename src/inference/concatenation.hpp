#pragma once
// CONCATENATION run on the host, between XNNPACK subgraphs.

#include <cstddef>
#include <vector>

#include "inference/constant_folding.hpp"
#include "inference/tensor_buffers.hpp"
#include "inference/tflite_model.hpp"

namespace corvalo::inference {

class Concatenation {
public:
    // Checks the operator's shapes and axis; fails with RuntimeError naming the operator.
    // The model's constants and the buffers must outlive this object.
    Concatenation(const TfliteModel& model, const FoldedConstants& constants, std::size_t operator_index,
                  TensorBuffers& buffers);
    void run();

private:
    struct Part {
        const float* data;
        std::size_t block;  // elements copied per outer index
    };
    std::vector<Part> parts_;
    float* output_;
    std::size_t outer_count_ = 1;
};

}  // namespace corvalo::inference
