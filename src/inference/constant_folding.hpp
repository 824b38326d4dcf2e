#pragma once
// Load-time evaluation of the constant parts of a model, so that every weight is float32.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "inference/tflite_model.hpp"

namespace corvalo::inference {

// IEEE 754 half-precision bits to single precision (exact for every value, subnormals included).
float half_to_float(std::uint16_t bits);

// Expands a sparse tensor stored in the file's compressed format into row-major order.
// `values` are its stored elements; fails with ValueError on inconsistent metadata.
template <typename T>
std::vector<T> densify(const std::vector<int>& shape, const SparsityParameters& sparsity, std::span<const T> values);

// The float32 contents of every constant tensor: float32 constants of the file, and the outputs of
// DEQUANTIZE (float16 to float32) and DENSIFY operators whose inputs are constant.
class FoldedConstants {
public:
    // Fails with RuntimeError naming the model file and the operator for a DEQUANTIZE or DENSIFY
    // that cannot be folded, and naming the tensor for a constant whose data does not fill its shape.
    explicit FoldedConstants(const TfliteModel& model);

    // Contents of a float constant tensor, or nullptr for a tensor computed at run time.
    const std::vector<float>* find(int tensor) const;
    // Whether the operator was evaluated here and needs no run-time work.
    bool is_folded(std::size_t operator_index) const { return folded_operators_.at(operator_index); }

private:
    std::vector<std::optional<std::vector<float>>> values_;
    std::vector<bool> folded_operators_;
};

// The elements of a constant int32 tensor (paddings, axes, sizes).
std::vector<std::int32_t> int32_constant(const Tensor& tensor);

}  // namespace corvalo::inference
