/*
 * Collects tensors, constants and operators in plain lists and turns them into one flatbuffer when
 * the bytes are asked for. The adding calls hand out tensor indices, which the caller passes on to
 * the operators and to the model's inputs and outputs; they are written as given. Constant data
 * sits in a separate list of buffers that tensors refer to by position. Serialising works from the
 * inside out, children before the tables that point at them, and leaves the lists unchanged, so it
 * can be repeated.
 */
#pragma once
// Writes small .tflite models for tests: tensors, constants and operators with their options,
// laid out by the format's field ids.

#include <flatbuffers/flatbuffers.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "inference/tflite_model.hpp"

namespace corvalo::inference::testing {

// One scalar field of an options table.
struct OptionField {
    // The kind sets the width in the file: one byte for int8 and boolean, four for int32. It has
    // to match the width the reader uses for that field.
    enum class Kind { int8, int32, boolean } kind;
    int id;
    std::int32_t value;
};
inline OptionField int8_field(int id, std::int32_t value) { return {OptionField::Kind::int8, id, value}; }
inline OptionField int32_field(int id, std::int32_t value) { return {OptionField::Kind::int32, id, value}; }
inline OptionField bool_field(int id, bool value) { return {OptionField::Kind::boolean, id, value ? 1 : 0}; }

// Options of the operators used in tests, by the fields of their tables.
inline std::vector<OptionField> conv_options(Padding padding, int stride_w, int stride_h, Activation activation = Activation::none) {
    // Width comes before height here, so strides of 2 across and 1 down are passed as (2, 1).
    return {int8_field(0, int(padding)), int32_field(1, stride_w), int32_field(2, stride_h), int8_field(3, int(activation))};
}
inline std::vector<OptionField> depthwise_options(Padding padding, int stride, int multiplier, Activation activation = Activation::none) {
    // One stride fills both directions. The multiplier takes id 3, which moves the activation to
    // id 4, while convolutions have it at 3.
    return {int8_field(0, int(padding)), int32_field(1, stride), int32_field(2, stride), int32_field(3, multiplier),
            int8_field(4, int(activation))};
}
inline std::vector<OptionField> pool_options(Padding padding, int stride, int filter) {
    // Stride and filter are square, each written twice. No activation is written, so a reader
    // falls back to the default for that field.
    return {int8_field(0, int(padding)), int32_field(1, stride), int32_field(2, stride), int32_field(3, filter), int32_field(4, filter)};
}
inline std::vector<OptionField> activation_options(Activation activation) { return {int8_field(0, int(activation))}; }

class TinyModel {
public:
    // Adds a tensor without constant data, marked by buffer 0. The result is its position in the
    // list, the number by which operators refer to it.
    int tensor(std::vector<int> shape, TensorType type = TensorType::float32) {
        tensors_.push_back({std::move(shape), type, 0});
        return static_cast<int>(tensors_.size()) - 1;
    }
    int constant(std::vector<int> shape, const std::vector<float>& values) {
        return constant_bytes(std::move(shape), TensorType::float32, values.data(), values.size() * sizeof(float));
    }
    int half_constant(std::vector<int> shape, const std::vector<std::uint16_t>& values) {
        // The values are raw half-float bit patterns, not numbers to convert: 1.0 is passed as
        // 0x3C00.
        return constant_bytes(std::move(shape), TensorType::float16, values.data(), values.size() * 2);
    }
    int int_constant(std::vector<int> shape, const std::vector<std::int32_t>& values) {
        return constant_bytes(std::move(shape), TensorType::int32, values.data(), values.size() * 4);
    }
    // Operators are written in the order of these calls, so a test adds them in the order they
    // should run. The custom name stays out of the file when it is empty.
    void op(std::int32_t code, std::vector<int> inputs, std::vector<int> outputs,
            std::vector<OptionField> options = {}, std::string custom_code = "") {
        operators_.push_back({code, std::move(inputs), std::move(outputs), std::move(options), std::move(custom_code)});
    }
    void op(BuiltinOperator code, std::vector<int> inputs, std::vector<int> outputs, std::vector<OptionField> options = {}) {
        op(static_cast<std::int32_t>(code), std::move(inputs), std::move(outputs), std::move(options));
    }
    void inputs(std::vector<int> indices) { inputs_ = std::move(indices); }
    void outputs(std::vector<int> indices) { outputs_ = std::move(indices); }

    // The builder cannot start a vector, string or table while another table is open. Each step
    // below therefore creates the children first, keeps their offsets, and then fills the table
    // that refers to them.
    std::vector<std::uint8_t> bytes() const {
        flatbuffers::FlatBufferBuilder fbb;
        using TableOffset = flatbuffers::Offset<flatbuffers::Table>;
        // A field's place in the vtable follows from its id: two 16-bit sizes come first, then one
        // 16-bit slot per field. Id 0 is at byte 4 and id 3 at 4 + 2 * 3 = 10.
        auto field = [](int id) { return static_cast<flatbuffers::voffset_t>(4 + 2 * id); };

        std::vector<TableOffset> buffers;
        for (const auto& data : buffers_) {
            const auto vector = fbb.CreateVector(data);
            const auto start = fbb.StartTable();
            // For an empty buffer the data field is left out altogether, which readers see as a
            // tensor without constant data.
            if (!data.empty()) fbb.AddOffset(field(0), vector);
            buffers.push_back(TableOffset(fbb.EndTable(start)));
        }
        std::vector<TableOffset> tensors;
        for (std::size_t i = 0; i < tensors_.size(); ++i) {
            const auto shape = fbb.CreateVector(tensors_[i].shape);
            // The name carries the index that the adding call returned: the third tensor has index
            // 2 and is called t2.
            const auto name = fbb.CreateString(std::string("t").append(std::to_string(i)));
            const auto start = fbb.StartTable();
            fbb.AddOffset(field(0), shape);
            // With a default as last argument, an equal value is not stored and the reader fills
            // in the same default. Type 0 and buffer 0 therefore take no space.
            fbb.AddElement<std::int8_t>(field(1), static_cast<std::int8_t>(tensors_[i].type), 0);
            fbb.AddElement<std::uint32_t>(field(2), tensors_[i].buffer, 0);
            fbb.AddOffset(field(3), name);
            tensors.push_back(TableOffset(fbb.EndTable(start)));
        }
        std::vector<TableOffset> codes;
        std::vector<TableOffset> operators;
        for (std::size_t i = 0; i < operators_.size(); ++i) {
            const auto& op = operators_[i];
            const auto custom = fbb.CreateString(op.custom_code);
            auto start = fbb.StartTable();
            // The one-byte field cannot hold codes above 127, so it is capped and field 3 carries
            // the full code. Code 150 is written as 127 and 150, code 3 as 3 and 3; taking the
            // larger of the two gives the right code in both cases.
            fbb.AddElement<std::int8_t>(field(0), static_cast<std::int8_t>(std::min(op.code, 127)), 0);
            if (!op.custom_code.empty()) fbb.AddOffset(field(1), custom);
            fbb.AddElement<std::int32_t>(field(3), op.code, 0);
            codes.push_back(TableOffset(fbb.EndTable(start)));

            start = fbb.StartTable();
            // No default is passed for options, so a value of 0 is stored explicitly and not
            // dropped.
            for (const auto& option : op.options) {
                switch (option.kind) {
                    case OptionField::Kind::int8: fbb.AddElement<std::int8_t>(field(option.id), std::int8_t(option.value)); break;
                    case OptionField::Kind::int32: fbb.AddElement<std::int32_t>(field(option.id), option.value); break;
                    case OptionField::Kind::boolean: fbb.AddElement<std::uint8_t>(field(option.id), std::uint8_t(option.value)); break;
                }
            }
            const auto options = TableOffset(fbb.EndTable(start));
            const auto inputs = fbb.CreateVector(op.inputs);
            const auto outputs = fbb.CreateVector(op.outputs);
            start = fbb.StartTable();
            // Each operator has its own entry in the code list, even when two share a code, so its
            // code index equals its own index.
            fbb.AddElement<std::uint32_t>(field(0), static_cast<std::uint32_t>(i));
            fbb.AddOffset(field(1), inputs);
            fbb.AddOffset(field(2), outputs);
            fbb.AddElement<std::uint8_t>(field(3), 1);
            fbb.AddOffset(field(4), options);
            operators.push_back(TableOffset(fbb.EndTable(start)));
        }
        const auto tensor_vector = fbb.CreateVector(tensors);
        const auto input_vector = fbb.CreateVector(inputs_);
        const auto output_vector = fbb.CreateVector(outputs_);
        const auto operator_vector = fbb.CreateVector(operators);
        auto start = fbb.StartTable();
        fbb.AddOffset(field(0), tensor_vector);
        fbb.AddOffset(field(1), input_vector);
        fbb.AddOffset(field(2), output_vector);
        fbb.AddOffset(field(3), operator_vector);
        const auto subgraph = TableOffset(fbb.EndTable(start));

        const auto code_vector = fbb.CreateVector(codes);
        const auto subgraph_vector = fbb.CreateVector(std::vector<TableOffset>{subgraph});
        const auto buffer_vector = fbb.CreateVector(buffers);
        start = fbb.StartTable();
        // Schema version 3, which belongs with the identifier TFL3 given at the end.
        fbb.AddElement<std::uint32_t>(field(0), 3);
        fbb.AddOffset(field(1), code_vector);
        fbb.AddOffset(field(2), subgraph_vector);
        // Field 3 is the optional description. It is skipped, but the buffers keep id 4.
        fbb.AddOffset(field(4), buffer_vector);
        fbb.Finish(TableOffset(fbb.EndTable(start)), "TFL3");
        // Copies the bytes out, because the builder frees its memory on return.
        return {fbb.GetBufferPointer(), fbb.GetBufferPointer() + fbb.GetSize()};
    }

    // Writes the model into `folder` and returns its path.
    std::string write(const std::filesystem::path& folder, const std::string& name = "tiny.tflite") const {
        const auto path = folder / name;
        const auto data = bytes();
        // Binary mode keeps bytes that look like line ends unchanged. The stream is a temporary,
        // so it is flushed and closed at the end of this statement, before the caller gets the
        // path.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        return path.string();
    }

private:
    struct TensorEntry {
        std::vector<int> shape;
        TensorType type;
        std::uint32_t buffer;
    };
    struct OperatorEntry {
        std::int32_t code;
        std::vector<int> inputs;
        std::vector<int> outputs;
        std::vector<OptionField> options;
        std::string custom_code;
    };

    // Takes the size in bytes, not elements: four floats are 16. The shape is stored as given and
    // not compared with it.
    int constant_bytes(std::vector<int> shape, TensorType type, const void* data, std::size_t size) {
        std::vector<std::uint8_t> bytes(size);
        std::memcpy(bytes.data(), data, size);
        buffers_.push_back(std::move(bytes));
        // The tensor index and the buffer index count separately. After two plain tensors, the
        // first constant is tensor 2 but uses buffer 1, as buffer 0 is taken from the start.
        tensors_.push_back({std::move(shape), type, static_cast<std::uint32_t>(buffers_.size() - 1)});
        return static_cast<int>(tensors_.size()) - 1;
    }

    std::vector<std::vector<std::uint8_t>> buffers_{{}};  // buffer 0 is the empty one
    std::vector<TensorEntry> tensors_;
    std::vector<OperatorEntry> operators_;
    std::vector<int> inputs_;
    std::vector<int> outputs_;
};

}  // namespace corvalo::inference::testing
