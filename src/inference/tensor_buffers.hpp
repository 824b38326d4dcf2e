#pragma once
// Float storage for the tensors that a model's stages pass to each other and to the caller.

#include <cstddef>
#include <vector>

#include "inference/tflite_model.hpp"

namespace corvalo::inference {

std::size_t element_count(const Tensor& tensor);

class TensorBuffers {
public:
    // One zeroed buffer for each tensor marked in `needed`, with the slack XNNPACK may read past the end.
    TensorBuffers(const TfliteModel& model, const std::vector<bool>& needed);

    bool has(int tensor) const { return !buffers_.at(tensor).empty(); }
    float* data(int tensor) { return buffers_.at(tensor).data(); }
    const float* data(int tensor) const { return buffers_.at(tensor).data(); }

private:
    std::vector<std::vector<float>> buffers_;
};

}  // namespace corvalo::inference
