/*
 * Turns the bytes of a .tflite file into a TfliteModel, taking tensors and operators from the
 * first subgraph only. read_tflite_model loads the file and hands the bytes to parse_tflite_model,
 * whose helper read_model walks the tables through TableReader, with one flatbuffers verifier
 * shared by all readers. Operator codes, buffers and tensors are read before the operators,
 * because indices into them are checked as they are met. Broken structure is thrown as FormatError
 * and leaves as one RuntimeError naming the file. Buffer contents are views into the bytes, so the
 * model keeps the bytes alive.
 */
#include "inference/tflite_model.hpp"

#include <flatbuffers/flatbuffers.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>


namespace corvalo::inference {
namespace {

// Field ids of the tables read here, in the order the format declares them.
namespace model_field { constexpr int operator_codes = 1, subgraphs = 2, buffers = 4; }
namespace operator_code_field { constexpr int deprecated_builtin_code = 0, custom_code = 1, builtin_code = 3; }
namespace subgraph_field { constexpr int tensors = 0, inputs = 1, outputs = 2, operators = 3; }
namespace tensor_field { constexpr int shape = 0, type = 1, buffer = 2, name = 3, sparsity = 6; }
namespace buffer_field { constexpr int data = 0, offset = 1, size = 2; }
namespace operator_field { constexpr int opcode_index = 0, inputs = 1, outputs = 2, builtin_options = 4; }
namespace sparsity_field { constexpr int traversal_order = 0, block_map = 1, dim_metadata = 2; }
namespace dimension_field {
constexpr int format = 0, dense_size = 1, segments_type = 2, segments = 3, indices_type = 4, indices = 5;
}

// Carries no detail, since the code that throws it does not know the path; parse_tflite_model
// turns it into the message the caller sees.
class FormatError : public std::exception {};

// A verified view of one table: every read checks that it stays inside the file.
class TableReader {
public:
    TableReader(const flatbuffers::Table* table, flatbuffers::Verifier& verifier)
        : table_(table), verifier_(&verifier) {
        // Checks that the table's field index lies inside the file before a field is looked up.
        // The verifier is kept by pointer and must outlive the reader and its copies.
        if (!table_->VerifyTableStart(verifier)) throw FormatError();
        // VerifyTableStart raises the verifier's nesting depth. It is lowered again at once
        // because tables are visited one by one here; otherwise the depth would grow with each
        // table until the verifier refused a sound file.
        verifier.EndTable();
    }

    template <typename T>
    T scalar(int field, T default_value) const {
        // An absent field passes this check, and GetField then returns the default. Only a field
        // that is present but reaches outside the file fails.
        if (!table_->VerifyField<T>(*verifier_, offset(field), sizeof(T))) throw FormatError();
        return table_->GetField<T>(offset(field), default_value);
    }

    std::optional<TableReader> table(int field) const {
        const auto* child = pointer<flatbuffers::Table>(field);
        if (child == nullptr) return std::nullopt;
        return TableReader(child, *verifier_);
    }

    std::vector<TableReader> tables(int field) const {
        std::vector<TableReader> result;
        const auto* vector = vector_of<flatbuffers::Offset<flatbuffers::Table>>(field);
        if (vector == nullptr) return result;
        for (flatbuffers::uoffset_t i = 0; i < vector->size(); ++i) {
            // Verifying the vector covers its offsets, not the tables they lead to; the
            // TableReader constructor checks each of those in turn.
            result.emplace_back(vector->Get(i), *verifier_);
        }
        return result;
    }

    template <typename T>
    std::vector<T> numbers(int field) const {
        const auto* vector = vector_of<T>(field);
        if (vector == nullptr) return {};
        return std::vector<T>(vector->begin(), vector->end());
    }

    std::span<const std::uint8_t> bytes(int field) const {
        const auto* vector = vector_of<std::uint8_t>(field);
        if (vector == nullptr) return {};
        // A view into the file's bytes, unlike numbers(), which copies. It is valid only while
        // those bytes stay where they are.
        return {vector->data(), vector->size()};
    }

    std::string string(int field) const {
        const auto* text = pointer<flatbuffers::String>(field);
        if (text == nullptr) return {};
        if (!verifier_->VerifyString(text)) throw FormatError();
        return text->str();
    }

private:
    static flatbuffers::voffset_t offset(int field) {
        // A flatbuffers vtable begins with two 16-bit sizes, followed by one 16-bit entry per
        // field, so field 0 is found at byte 4 and field 3 at byte 10.
        return static_cast<flatbuffers::voffset_t>(4 + 2 * field);
    }

    template <typename P>
    const P* pointer(int field) const {
        // This verifies the offset, not what it points at. Whoever calls pointer() must verify the
        // target before reading it, as table(), string() and vector_of() do. An absent field gives
        // null.
        if (!table_->VerifyOffset(*verifier_, offset(field))) throw FormatError();
        return table_->GetPointer<const P*>(offset(field));
    }

    template <typename T>
    const flatbuffers::Vector<T>* vector_of(int field) const {
        const auto* vector = pointer<flatbuffers::Vector<T>>(field);
        if (vector != nullptr && !verifier_->VerifyVector(vector)) throw FormatError();
        return vector;
    }

    const flatbuffers::Table* table_;
    flatbuffers::Verifier* verifier_;
};

// Reads one index list of a sparse dimension. The type field tells which integer width the values
// table uses, and all widths are widened to 64 bits. A missing type or table gives an empty list,
// while an unknown type is an error because its width cannot be known.
std::vector<std::int64_t> read_index_vector(const TableReader& dimension, int type_field, int values_field) {
    const auto type = dimension.scalar<std::uint8_t>(type_field, 0);
    const auto values = dimension.table(values_field);
    if (type == 0 || !values) return {};
    std::vector<std::int64_t> result;
    // Generic because each case below yields a vector of a different element type.
    auto append = [&](auto numbers) { result.assign(numbers.begin(), numbers.end()); };
    switch (type) {
        case 1: append(values->numbers<std::int32_t>(0)); break;
        case 2: append(values->numbers<std::uint16_t>(0)); break;
        case 3: append(values->numbers<std::uint8_t>(0)); break;
        default: throw FormatError();
    }
    return result;
}

SparsityParameters read_sparsity(const TableReader& table) {
    SparsityParameters sparsity;
    sparsity.traversal_order = table.numbers<int>(sparsity_field::traversal_order);
    sparsity.block_map = table.numbers<int>(sparsity_field::block_map);
    for (const auto& dimension : table.tables(sparsity_field::dim_metadata)) {
        DimensionMetadata metadata;
        // Any format other than 0 counts as sparse. Both index lists are read either way, and stay
        // empty when the file has none.
        metadata.sparse = dimension.scalar<std::int8_t>(dimension_field::format, 0) != 0;
        metadata.dense_size = dimension.scalar<std::int32_t>(dimension_field::dense_size, 0);
        metadata.segments = read_index_vector(dimension, dimension_field::segments_type, dimension_field::segments);
        metadata.indices = read_index_vector(dimension, dimension_field::indices_type, dimension_field::indices);
        sparsity.dim_metadata.push_back(std::move(metadata));
    }
    return sparsity;
}

// Finds a buffer's contents in either of the two places the format allows: at an offset from the
// start of the file, or inline in the buffer's own table. Both results are views into the file.
std::span<const std::uint8_t> read_buffer(const TableReader& buffer, const std::vector<std::uint8_t>& file) {
    const auto offset = buffer.scalar<std::uint64_t>(buffer_field::offset, 0);
    const auto size = buffer.scalar<std::uint64_t>(buffer_field::size, 0);
    if (offset > 1) {  // data stored after the flatbuffer
        // Compared by subtraction because offset + size could wrap in 64 bits. The first test
        // keeps the subtraction from going below zero: in a file of 1000 bytes, offset 900 leaves
        // room for a size of at most 100.
        if (offset > file.size() || size > file.size() - offset) throw FormatError();
        return {file.data() + offset, static_cast<std::size_t>(size)};
    }
    return buffer.bytes(buffer_field::data);
}

// Reads the options table of the operators that have options this runtime uses. The numbers are
// the field ids of each options table (Conv2DOptions, DepthwiseConv2DOptions, Pool2DOptions, ...).
OperatorOptions read_options(const Operator& op, const std::optional<TableReader>& table) {
    OperatorOptions options;
    // Without an options table the operator keeps the defaults of OperatorOptions, not the field
    // defaults given below.
    if (!table) return options;
    const auto& t = *table;
    // Padding is field 0 in the three window operators that use this, while the activation's field
    // differs by operator and is passed in.
    auto padding = [&] { return static_cast<Padding>(t.scalar<std::int8_t>(0, 0)); };
    auto activation = [&](int field) { return static_cast<Activation>(t.scalar<std::int8_t>(field, 0)); };
    if (op.is(BuiltinOperator::conv_2d)) {
        options.padding = padding();
        options.stride_w = t.scalar<std::int32_t>(1, 0);
        options.stride_h = t.scalar<std::int32_t>(2, 0);
        options.activation = activation(3);
        // Dilation defaults to 1, meaning none, but stride to 0, so a file that leaves out the
        // stride is refused later by OperatorChecks::check_window.
        options.dilation_w = t.scalar<std::int32_t>(4, 1);
        options.dilation_h = t.scalar<std::int32_t>(5, 1);
    } else if (op.is(BuiltinOperator::depthwise_conv_2d)) {
        options.padding = padding();
        options.stride_w = t.scalar<std::int32_t>(1, 0);
        options.stride_h = t.scalar<std::int32_t>(2, 0);
        // The multiplier takes field 3 here, which moves the activation and dilations one field
        // further than in a plain convolution; the two branches cannot share their ids.
        options.depth_multiplier = t.scalar<std::int32_t>(3, 0);
        options.activation = activation(4);
        options.dilation_w = t.scalar<std::int32_t>(5, 1);
        options.dilation_h = t.scalar<std::int32_t>(6, 1);
    } else if (op.is(BuiltinOperator::max_pool_2d)) {
        options.padding = padding();
        options.stride_w = t.scalar<std::int32_t>(1, 0);
        options.stride_h = t.scalar<std::int32_t>(2, 0);
        options.filter_w = t.scalar<std::int32_t>(3, 0);
        options.filter_h = t.scalar<std::int32_t>(4, 0);
        options.activation = activation(5);
    } else if (op.is(BuiltinOperator::fully_connected)) {
        options.activation = activation(0);
        options.weights_format = t.scalar<std::int8_t>(1, 0);
        options.keep_num_dims = t.scalar<std::uint8_t>(2, 0) != 0;
    } else if (op.is(BuiltinOperator::concatenation)) {
        options.axis = t.scalar<std::int32_t>(0, 0);
        options.activation = activation(1);
    } else if (op.is(BuiltinOperator::add)) {
        options.activation = activation(0);
    } else if (op.is(BuiltinOperator::resize_bilinear)) {
        options.align_corners = t.scalar<std::uint8_t>(2, 0) != 0;
        options.half_pixel_centers = t.scalar<std::uint8_t>(3, 0) != 0;
    } else if (op.is(BuiltinOperator::depth_to_space)) {
        options.block_size = t.scalar<std::int32_t>(0, 0);
    } else if (op.is(BuiltinOperator::mean)) {
        options.keep_dims = t.scalar<std::uint8_t>(0, 0) != 0;
    }
    return options;
}

// One entry of the model's operator code table. Operators refer to entries by index, so the list
// must keep the file's order.
struct OperatorCode {
    std::int32_t code;
    std::string custom_code;
};

std::vector<OperatorCode> read_operator_codes(const TableReader& model) {
    std::vector<OperatorCode> codes;
    for (const auto& table : model.tables(model_field::operator_codes)) {
        const std::int32_t deprecated = table.scalar<std::int8_t>(operator_code_field::deprecated_builtin_code, 0);
        const std::int32_t code = table.scalar<std::int32_t>(operator_code_field::builtin_code, 0);
        // The older field is a single byte and cannot hold codes above 127, and files may fill
        // only one of the two. The larger is right in both cases: 3 and a missing field give 3,
        // while 127 and 150 give 150.
        codes.push_back({std::max(deprecated, code), table.string(operator_code_field::custom_code)});
    }
    return codes;
}

void check_tensor_indices(const std::vector<int>& indices, std::size_t tensor_count, bool allow_omitted) {
    for (int index : indices) {
        // -1 marks an optional input that was left out. Only operator inputs may use it; operator
        // outputs and the model's own inputs and outputs must name a real tensor.
        if (index == -1 && allow_omitted) continue;
        if (index < 0 || static_cast<std::size_t>(index) >= tensor_count) throw FormatError();
    }
}

// Dimensions must be known and the tensor small enough to hold in memory.
void check_shape(const std::vector<int>& shape) {
    constexpr std::int64_t largest_tensor = std::int64_t{1} << 28;
    std::int64_t count = 1;
    for (int dimension : shape) {
        if (dimension < 0) throw FormatError();
        count *= dimension;
        // Testing after each factor keeps the product from overflowing: the count is at most 2^28
        // before a multiplication and a dimension is below 2^31, so the result stays below 2^59.
        // The limit is in elements, not bytes. A zero dimension is accepted and makes the count 0.
        if (count > largest_tensor) throw FormatError();
    }
}

TfliteModel read_model(const std::vector<std::uint8_t>& file, const std::string& path) {
    // Bytes 4 to 7 hold the format's identifier. The size test comes first because both this
    // comparison and the root offset read below need those bytes to exist.
    if (file.size() < 8 || std::string(file.begin() + 4, file.begin() + 8) != "TFL3") throw FormatError();
    flatbuffers::Verifier::Options verifier_options;
    // The verifier counts a table each time a TableReader is built on it and fails past this
    // limit, so large models need more room than the library's default.
    verifier_options.max_tables = 100'000'000;
    flatbuffers::Verifier verifier(file.data(), file.size(), verifier_options);
    // The first four bytes give the root table's distance from the start of the file. It must be
    // checked before a pointer is formed from it.
    const auto root_offset = flatbuffers::ReadScalar<flatbuffers::uoffset_t>(file.data());
    if (root_offset >= file.size()) throw FormatError();
    const TableReader model(reinterpret_cast<const flatbuffers::Table*>(file.data() + root_offset), verifier);

    const auto subgraphs = model.tables(model_field::subgraphs);
    if (subgraphs.empty()) throw FormatError();
    const auto& subgraph = subgraphs.front();
    const auto buffers = model.tables(model_field::buffers);
    const auto codes = read_operator_codes(model);

    TfliteModel result;
    result.path = path;
    for (const auto& table : subgraph.tables(subgraph_field::tensors)) {
        Tensor tensor;
        tensor.name = table.string(tensor_field::name);
        tensor.shape = table.numbers<int>(tensor_field::shape);
        check_shape(tensor.shape);
        tensor.type = static_cast<TensorType>(table.scalar<std::int8_t>(tensor_field::type, 0));
        const auto buffer_index = table.scalar<std::uint32_t>(tensor_field::buffer, 0);
        // Index 0 is accepted even when the file has no buffers at all; the tensor is then left
        // without data. Any other index must exist.
        if (buffer_index >= buffers.size() && buffer_index != 0) throw FormatError();
        if (buffer_index < buffers.size()) tensor.data = read_buffer(buffers[buffer_index], file);
        if (const auto sparsity = table.table(tensor_field::sparsity)) {
            tensor.has_sparsity = true;
            tensor.sparsity = read_sparsity(*sparsity);
        }
        result.tensors.push_back(std::move(tensor));
    }
    const auto tensor_count = result.tensors.size();
    result.inputs = subgraph.numbers<int>(subgraph_field::inputs);
    result.outputs = subgraph.numbers<int>(subgraph_field::outputs);
    // Needs the final tensor count, so it follows the loop over the tensors.
    // OperatorChecks::tensor depends on this check when it subscripts the model's tensors.
    check_tensor_indices(result.inputs, tensor_count, false);
    check_tensor_indices(result.outputs, tensor_count, false);
    for (const auto& table : subgraph.tables(subgraph_field::operators)) {
        Operator op;
        const auto code_index = table.scalar<std::uint32_t>(operator_field::opcode_index, 0);
        if (code_index >= codes.size()) throw FormatError();
        op.code = codes[code_index].code;
        op.custom_code = codes[code_index].custom_code;
        op.inputs = table.numbers<int>(operator_field::inputs);
        op.outputs = table.numbers<int>(operator_field::outputs);
        check_tensor_indices(op.inputs, tensor_count, true);
        check_tensor_indices(op.outputs, tensor_count, false);
        // Has to come after op.code is set, because read_options picks the field ids by the
        // operator's kind.
        op.options = read_options(op, table.table(operator_field::builtin_options));
        result.operators.push_back(std::move(op));
    }
    return result;
}

}  // namespace

std::string activation_name(Activation activation) {
    switch (activation) {
        case Activation::none: return "NONE";
        case Activation::relu: return "RELU";
        case Activation::relu_n1_to_1: return "RELU_N1_TO_1";
        case Activation::relu6: return "RELU6";
        case Activation::tanh: return "TANH";
        case Activation::sign_bit: return "SIGN_BIT";
    }
    // The enum value is cast straight from a byte of the file, so it may match no case; its number
    // is then returned for use in messages.
    return std::to_string(static_cast<int>(activation));
}

std::string builtin_operator_name(std::int32_t code) {
    switch (static_cast<BuiltinOperator>(code)) {
        case BuiltinOperator::add: return "ADD";
        case BuiltinOperator::concatenation: return "CONCATENATION";
        case BuiltinOperator::conv_2d: return "CONV_2D";
        case BuiltinOperator::depthwise_conv_2d: return "DEPTHWISE_CONV_2D";
        case BuiltinOperator::depth_to_space: return "DEPTH_TO_SPACE";
        case BuiltinOperator::dequantize: return "DEQUANTIZE";
        case BuiltinOperator::fully_connected: return "FULLY_CONNECTED";
        case BuiltinOperator::logistic: return "LOGISTIC";
        case BuiltinOperator::max_pool_2d: return "MAX_POOL_2D";
        case BuiltinOperator::reshape: return "RESHAPE";
        case BuiltinOperator::resize_bilinear: return "RESIZE_BILINEAR";
        case BuiltinOperator::custom: return "CUSTOM";
        case BuiltinOperator::pad: return "PAD";
        case BuiltinOperator::mean: return "MEAN";
        case BuiltinOperator::prelu: return "PRELU";
        case BuiltinOperator::densify: return "DENSIFY";
    }
    // Codes without a case still get a readable name, so a message can point at an operator that
    // is not supported.
    return "BUILTIN_" + std::to_string(code);
}

std::string Operator::name() const {
    // All custom operators share one builtin code, and only the text in custom_code tells them
    // apart.
    if (is(BuiltinOperator::custom)) return "CUSTOM(" + custom_code + ")";
    return builtin_operator_name(code);
}

RuntimeError operator_error(const TfliteModel& model, std::size_t operator_index, const std::string& problem) {
    // The index is the operator's position in the model's list and must be in range: at() throws
    // std::out_of_range instead of producing this message.
    return RuntimeError("Model file " + model.path + ": operator " + std::to_string(operator_index) + " (" +
                        model.operators.at(operator_index).name() + ") " + problem);
}

TfliteModel parse_tflite_model(std::vector<std::uint8_t> bytes, const std::string& path) {
    // The bytes reach their final place before parsing, because the tensors' data will point into
    // them. Moving the shared pointer into the model later does not move the bytes.
    auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    try {
        TfliteModel model = read_model(*shared, path);
        model.bytes = std::move(shared);
        return model;
    } catch (const FormatError&) {
        // Only FormatError is translated; other exceptions, such as a failed allocation, pass
        // through unchanged.
        throw RuntimeError("Model file " + path + " is truncated or not a valid .tflite model");
    }
}

TfliteModel read_tflite_model(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw RuntimeError("Model file " + path + " cannot be opened");
    // The extra parentheses round the first argument keep this from being read as a function
    // declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The iterators stop at a read error just as they do at the end of the file, so the stream has
    // to be asked afterwards which of the two it was.
    if (file.bad()) throw RuntimeError("Model file " + path + " cannot be read");
    return parse_tflite_model(std::move(bytes), path);
}

}  // namespace corvalo::inference
