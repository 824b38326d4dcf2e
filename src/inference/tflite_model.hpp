#pragma once
// The parts of a .tflite model file that inference needs: tensors with their constant data,
// operators with their options, and the main subgraph's inputs and outputs.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/errors.hpp"

namespace corvalo::inference {

// Values of the file's TensorType.
enum class TensorType : std::int8_t {
    float32 = 0, float16 = 1, int32 = 2, uint8 = 3, int64 = 4, string = 5, boolean = 6,
    int16 = 7, complex64 = 8, int8 = 9, float64 = 10,
};

// Values of the file's BuiltinOperator that this runtime knows by name.
enum class BuiltinOperator : std::int32_t {
    add = 0, concatenation = 2, conv_2d = 3, depthwise_conv_2d = 4, depth_to_space = 5,
    dequantize = 6, fully_connected = 9, logistic = 14, max_pool_2d = 17, reshape = 22,
    resize_bilinear = 23, custom = 32, pad = 34, mean = 40, prelu = 54, densify = 124,
};

// "CONV_2D" for a known operator, "BUILTIN_<code>" otherwise.
std::string builtin_operator_name(std::int32_t code);

enum class Padding : std::int8_t { same = 0, valid = 1 };
enum class Activation : std::int8_t { none = 0, relu = 1, relu_n1_to_1 = 2, relu6 = 3, tanh = 4, sign_bit = 5 };

// "RELU6" for a known activation, its number otherwise.
std::string activation_name(Activation activation);

// One dimension of a sparse tensor's storage: dense with a size, or compressed (CSR) with
// segment boundaries and indices.
struct DimensionMetadata {
    bool sparse = false;
    int dense_size = 0;
    std::vector<std::int64_t> segments;
    std::vector<std::int64_t> indices;
};

struct SparsityParameters {
    std::vector<int> traversal_order;
    std::vector<int> block_map;
    std::vector<DimensionMetadata> dim_metadata;
};

struct Tensor {
    std::string name;
    std::vector<int> shape;
    TensorType type = TensorType::float32;
    // Constant contents; empty for a tensor computed at run time.
    std::span<const std::uint8_t> data;
    bool has_sparsity = false;
    SparsityParameters sparsity;
};

// Every option that the supported operators read; fields an operator does not have keep defaults.
struct OperatorOptions {
    Padding padding = Padding::same;
    int stride_w = 1;
    int stride_h = 1;
    int dilation_w = 1;
    int dilation_h = 1;
    int filter_w = 1;
    int filter_h = 1;
    int depth_multiplier = 1;
    Activation activation = Activation::none;
    int axis = 0;
    bool align_corners = false;
    bool half_pixel_centers = false;
    int block_size = 0;
    bool keep_dims = false;
    int weights_format = 0;
    bool keep_num_dims = false;
};

struct Operator {
    std::int32_t code = 0;
    std::string custom_code;
    // Tensor indices; -1 marks an omitted optional input.
    std::vector<int> inputs;
    std::vector<int> outputs;
    OperatorOptions options;

    bool is(BuiltinOperator op) const { return code == static_cast<std::int32_t>(op); }
    // Name for messages: "CONV_2D", or "CUSTOM(name)".
    std::string name() const;
};

struct TfliteModel {
    std::string path;
    std::vector<Tensor> tensors;
    std::vector<Operator> operators;
    std::vector<int> inputs;
    std::vector<int> outputs;
    // The file's bytes, which the tensors' data point into.
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
};

// RuntimeError "Model file PATH: operator INDEX (NAME) PROBLEM".
RuntimeError operator_error(const TfliteModel& model, std::size_t operator_index, const std::string& problem);

// Reads the first subgraph of a model file. Fails with RuntimeError naming the file when it is
// missing, truncated or not a valid model.
TfliteModel read_tflite_model(const std::string& path);
// The same for bytes already in memory; `path` names them in messages.
TfliteModel parse_tflite_model(std::vector<std::uint8_t> bytes, const std::string& path);

}  // namespace corvalo::inference
