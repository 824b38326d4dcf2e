/*
 * Gives each needed tensor a zeroed float vector and leaves the others empty, which is what has()
 * tests.
 */
#include "inference/tensor_buffers.hpp"

#include <xnnpack.h>

namespace corvalo::inference {

std::size_t element_count(const Tensor& tensor) {
    std::size_t count = 1;
    for (int dimension : tensor.shape) count *= static_cast<std::size_t>(dimension);
    return count;
}

TensorBuffers::TensorBuffers(const TfliteModel& model, const std::vector<bool>& needed)
    : buffers_(model.tensors.size()) {
    // Rounds the bytes up to whole floats: 17 would take (17 + 3) / 4 = 5.
    constexpr std::size_t slack = (XNN_EXTRA_BYTES + sizeof(float) - 1) / sizeof(float);
    for (std::size_t t = 0; t < model.tensors.size(); ++t) {
        if (needed[t]) buffers_[t].assign(element_count(model.tensors[t]) + slack, 0.0f);
    }
}

}  // namespace corvalo::inference
