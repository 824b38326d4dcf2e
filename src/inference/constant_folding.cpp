/*
 * Gathers a model's constant weights as float32 vectors while it loads. The FoldedConstants
 * constructor first copies the dense float32 constants, then walks the operators in model order
 * and stores each DEQUANTIZE or DENSIFY result under its output tensor, so a later DEQUANTIZE can
 * start from an earlier DENSIFY. The sparse expansion is a recursive walk that reports
 * inconsistent metadata as ValueError, which the constructor rethrows with the operator named.
 * After construction the vectors are only looked up by tensor index.
 */
#include "inference/constant_folding.hpp"

#include <bit>
#include <cstring>
#include <functional>

#include "core/errors.hpp"

namespace corvalo::inference {
namespace {

// A shape without dimensions counts as one element, the empty product; {2, 3, 4} gives 24 and a
// zero dimension gives 0.
std::size_t element_count(const std::vector<int>& shape) {
    std::size_t count = 1;
    for (int dimension : shape) count *= static_cast<std::size_t>(dimension);
    return count;
}

template <typename T>
std::vector<T> read_elements(const Tensor& tensor) {
    // The division drops an incomplete last element: 10 bytes read as float give 2 elements.
    std::vector<T> elements(tensor.data.size() / sizeof(T));
    std::memcpy(elements.data(), tensor.data.data(), elements.size() * sizeof(T));
    return elements;
}

// Stored elements of a float16 or float32 constant as float32.
std::vector<float> stored_floats(const Tensor& tensor) {
    // Every type but float32 is read as 16-bit halves, so callers check the type first.
    if (tensor.type == TensorType::float32) return read_elements<float>(tensor);
    const auto halves = read_elements<std::uint16_t>(tensor);
    std::vector<float> result(halves.size());
    for (std::size_t i = 0; i < halves.size(); ++i) result[i] = half_to_float(halves[i]);
    return result;
}

bool is_float_type(TensorType type) { return type == TensorType::float32 || type == TensorType::float16; }

}  // namespace

float half_to_float(std::uint16_t bits) {
    const std::uint32_t sign = static_cast<std::uint32_t>(bits & 0x8000u) << 16;
    const std::uint32_t exponent = (bits >> 10) & 0x1fu;
    const std::uint32_t mantissa = bits & 0x3ffu;
    // An exponent of all ones is infinity or NaN in both formats; the shift keeps the NaN payload
    // in the top mantissa bits.
    if (exponent == 0x1f) return std::bit_cast<float>(sign | 0x7f800000u | (mantissa << 13));
    // The exponent biases are 15 and 127, hence 112: 0x3c00 has exponent 15, which becomes 127,
    // and the result is 1.0.
    if (exponent != 0) return std::bit_cast<float>(sign | ((exponent + 112) << 23) | (mantissa << 13));
    const float magnitude = static_cast<float>(mantissa) * 0x1p-24f;  // subnormal or zero
    // Negating the magnitude keeps the sign of zero, so 0x8000 gives -0.0.
    return sign != 0 ? -magnitude : magnitude;
}

// Coordinates 0 to rank - 1 select a block along each original dimension and the remaining ones
// select a place inside the block. The recursive visit fills them in traversal order, one level
// per call, and store turns the full set into a row-major offset.
template <typename T>
std::vector<T> densify(const std::vector<int>& shape, const SparsityParameters& sparsity, std::span<const T> values) {
    const std::size_t rank = shape.size();
    const std::size_t levels = sparsity.traversal_order.size();
    // The first test guards the last one, where levels - rank would wrap around in unsigned
    // arithmetic.
    if (levels < rank || sparsity.dim_metadata.size() != levels || sparsity.block_map.size() != levels - rank) {
        throw ValueError("sparse tensor metadata does not match its shape");
    }
    // Size of each traversal dimension: the original dimensions divided into blocks, then the blocks.
    std::vector<int> block_size(rank, 1);
    for (std::size_t b = 0; b < sparsity.block_map.size(); ++b) {
        const int dimension = sparsity.block_map[b];
        if (dimension < 0 || static_cast<std::size_t>(dimension) >= rank) throw ValueError("bad block map");
        block_size[dimension] = sparsity.dim_metadata[rank + b].dense_size;
        if (block_size[dimension] <= 0) throw ValueError("bad block size");
    }
    // These entries index the coordinate vector, which has one slot per level; visit writes
    // through them without another check.
    for (int dimension : sparsity.traversal_order) {
        if (dimension < 0 || static_cast<std::size_t>(dimension) >= levels) throw ValueError("bad traversal order");
    }
    // Elements that the metadata does not mention keep this zero.
    std::vector<T> dense(element_count(shape), T{});
    std::vector<std::size_t> coordinate(levels, 0);

    // Writes one stored value at the current coordinates. In a 4x4 tensor with 2x2 blocks, block
    // (1, 0) and inner place (0, 1) give row 1 * 2 + 0 = 2 and column 0 * 2 + 1 = 1, so the offset
    // is 2 * 4 + 1 = 9.
    auto store = [&](std::size_t position) {
        if (position >= values.size()) throw ValueError("sparse tensor has too few values");
        std::size_t offset = 0;
        for (std::size_t d = 0; d < rank; ++d) {
            std::size_t index = coordinate[d] * static_cast<std::size_t>(block_size[d]);
            for (std::size_t b = 0; b < sparsity.block_map.size(); ++b) {
                if (static_cast<std::size_t>(sparsity.block_map[b]) == d) index += coordinate[rank + b];
            }
            if (index >= static_cast<std::size_t>(shape[d])) throw ValueError("sparse index out of range");
            offset = offset * static_cast<std::size_t>(shape[d]) + index;
        }
        dense[offset] = values[position];
    };
    // The position numbers the current entry among all entries of the level above, and at the last
    // level it is the index of the stored value. A dense level of size 3 reached at position 1
    // gives its children positions 3, 4 and 5.
    std::function<void(std::size_t, std::size_t)> visit = [&](std::size_t level, std::size_t position) {
        if (level == levels) return store(position);
        const auto& metadata = sparsity.dim_metadata[level];
        const auto dimension = static_cast<std::size_t>(sparsity.traversal_order[level]);
        if (!metadata.sparse) {
            for (int i = 0; i < metadata.dense_size; ++i) {
                coordinate[dimension] = static_cast<std::size_t>(i);
                visit(level + 1, position * static_cast<std::size_t>(metadata.dense_size) + static_cast<std::size_t>(i));
            }
            return;
        }
        // Segments hold the boundaries of each parent's run in indices: {0, 2, 3} gives parent 0
        // the entries 0 and 1, and parent 1 the entry 2. Both boundaries must exist, hence the +
        // 1.
        if (position + 1 >= metadata.segments.size()) throw ValueError("sparse segments out of range");
        const auto begin = metadata.segments[position];
        const auto end = metadata.segments[position + 1];
        // Equal boundaries are valid and mean that the parent has no stored children.
        if (begin < 0 || end < begin || static_cast<std::size_t>(end) > metadata.indices.size()) {
            throw ValueError("sparse segments out of range");
        }
        for (auto k = begin; k < end; ++k) {
            if (metadata.indices[k] < 0) throw ValueError("sparse index out of range");
            coordinate[dimension] = static_cast<std::size_t>(metadata.indices[k]);
            visit(level + 1, static_cast<std::size_t>(k));
        }
    };
    // With no levels at all, as for a scalar, this goes straight to storing value 0.
    visit(0, 0);
    return dense;
}

// The template's body is visible only here, so another element type needs its own instantiation or
// callers fail to link.
template std::vector<float> densify(const std::vector<int>&, const SparsityParameters&, std::span<const float>);

FoldedConstants::FoldedConstants(const TfliteModel& model)
    : values_(model.tensors.size()), folded_operators_(model.operators.size(), false) {
    for (std::size_t t = 0; t < model.tensors.size(); ++t) {
        const auto& tensor = model.tensors[t];
        // Sparse constants are left to their DENSIFY and float16 ones to their DEQUANTIZE; until
        // then they have no entry.
        if (tensor.type == TensorType::float32 && !tensor.data.empty() && !tensor.has_sparsity) {
            // Comparing bytes, not elements, also catches a partial last element.
            if (tensor.data.size() != element_count(tensor.shape) * sizeof(float)) {
                throw RuntimeError("Model file " + model.path + ": constant " + tensor.name + " does not fill its shape");
            }
            values_[t] = stored_floats(tensor);
        }
    }
    for (std::size_t index = 0; index < model.operators.size(); ++index) {
        const auto& op = model.operators[index];
        const bool dequantize = op.is(BuiltinOperator::dequantize);
        if (!dequantize && !op.is(BuiltinOperator::densify)) continue;
        if (op.inputs.size() != 1 || op.outputs.size() != 1 || op.inputs[0] < 0) {
            throw operator_error(model, index, "needs one input and one output");
        }
        const auto& input = model.tensors[op.inputs[0]];
        const auto& output = model.tensors[op.outputs[0]];
        std::vector<float> result;
        // This comes before the data test because a tensor filled by an earlier operator may hold
        // no bytes in the file.
        if (const auto* folded = find(op.inputs[0]); folded != nullptr && dequantize) {
            result = *folded;  // an earlier DENSIFY already produced float32
        } else if (input.data.empty() || !is_float_type(input.type)) {
            throw operator_error(model, index, "is supported on float16 or float32 constants only");
        } else if (dequantize) {
            if (input.has_sparsity) throw operator_error(model, index, "on a sparse tensor is not supported");
            result = stored_floats(input);
        } else {
            if (!input.has_sparsity) throw operator_error(model, index, "needs a sparse input");
            const auto stored = stored_floats(input);
            try {
                result = densify<float>(input.shape, input.sparsity, stored);
            } catch (const ValueError& error) {
                throw operator_error(model, index, std::string("cannot expand its input: ") + error.what());
            }
        }
        if (result.size() != element_count(output.shape)) {
            throw operator_error(model, index, "gives a tensor whose size does not match its shape");
        }
        values_[op.outputs[0]] = std::move(result);
        folded_operators_[index] = true;
    }
}

const std::vector<float>* FoldedConstants::find(int tensor) const {
    // The pointer returned below refers into this object and lasts no longer than it does.
    if (tensor < 0 || static_cast<std::size_t>(tensor) >= values_.size() || !values_[tensor]) return nullptr;
    return &*values_[tensor];
}

// Another type gives an empty vector, just as an int32 tensor without data does.
std::vector<std::int32_t> int32_constant(const Tensor& tensor) {
    if (tensor.type != TensorType::int32) return {};
    return read_elements<std::int32_t>(tensor);
}

}  // namespace corvalo::inference
