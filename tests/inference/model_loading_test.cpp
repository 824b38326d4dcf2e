// Loading failures: missing, truncated and damaged files, and operators or options not supported.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "core/errors.hpp"
#include "inference/model_files.hpp"
#include "inference/model_runner.hpp"
#include "inference/tiny_model.hpp"
#include "support/temporary_data_folder.hpp"

namespace corvalo::inference {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using testing::TinyModel;

// Turns the outcome of loading into text that tests can compare. Only RuntimeError is caught, so
// an exception of another type escapes and fails the test. A model that loads against expectation
// yields "(loaded)", which matches none of the expected messages.
std::string load_error(const std::string& path) {
    try {
        ModelRunner runner(path, 1);
    } catch (const RuntimeError& error) {
        return error.what();
    }
    return "(loaded)";
}

std::vector<std::uint8_t> file_bytes(const std::string& path) {
    // Binary mode and stream buffer iterators keep every byte, whitespace included. A file that
    // cannot be opened gives an empty vector.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes, std::size_t count) {
    // Replaces whatever the file held with the first `count` bytes, so count must not exceed
    // bytes.size(). The temporary stream closes at the end of the statement, and the file is
    // complete before a loader reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(count));
}

TEST(ModelLoading, MissingFileIsNamed) {
    EXPECT_EQ(load_error("/nonexistent/palm.tflite"), "Model file /nonexistent/palm.tflite cannot be opened");
}

TEST(ModelLoading, TruncatedFilesFailNamingTheFile) {
    CORVALO_REQUIRE_MODEL_FILE(source, "hand/palm_detection_lite.tflite");
    const auto bytes = file_bytes(source);
    corvalo::testing::TemporaryDataFolder folder;
    const auto path = (folder.folder() / "cut.tflite").string();
    // The cuts run from an empty file, through 7 bytes, too few for the 4-byte root offset and
    // 4-byte identifier, to a file lacking just its last byte. None may be larger than the source
    // file, as write_bytes does not check.
    for (std::size_t size : {std::size_t{0}, std::size_t{7}, std::size_t{64}, std::size_t{4096}, bytes.size() / 2, bytes.size() - 1}) {
        write_bytes(path, bytes, size);
        EXPECT_EQ(load_error(path), "Model file " + path + " is truncated or not a valid .tflite model") << size << " bytes";
    }
}

TEST(ModelLoading, UnknownDimensionsFailNamingTheFile) {
    corvalo::testing::TemporaryDataFolder folder;
    TinyModel m;
    // The unknown size sits in the tensors and the operator is a supported one, so the message
    // expected is the one for an invalid file, naming no operator.
    const int x = m.tensor({1, -1});
    const int y = m.tensor({1, -1});
    m.op(BuiltinOperator::logistic, {x}, {y});
    m.inputs({x});
    m.outputs({y});
    const auto path = m.write(folder.folder());
    EXPECT_EQ(load_error(path), "Model file " + path + " is truncated or not a valid .tflite model");
}

TEST(ModelLoading, DamagedOffsetsFailNamingTheFile) {
    CORVALO_REQUIRE_MODEL_FILE(source, "hand/hand_landmark_lite.tflite");
    auto bytes = file_bytes(source);
    corvalo::testing::TemporaryDataFolder folder;
    const auto path = (folder.folder() / "damaged.tflite").string();
    bytes[0] = 0xff;  // root table offset far past the end
    // The offset is little-endian, so this is its highest byte; whatever the two bytes between
    // hold, the offset is at least 0x7f0000ff, over two thousand million.
    bytes[3] = 0x7f;
    write_bytes(path, bytes, bytes.size());
    EXPECT_THAT(load_error(path), HasSubstr("is truncated or not a valid .tflite model"));
}

// A model of LOGISTIC followed by the given operator on a [1, 4] tensor.
TinyModel model_with_second_operator(std::int32_t code, const std::string& custom_code = "") {
    // The supported operator comes first so that the one under test has index 1; an error that
    // reported index 0 regardless would be noticed.
    TinyModel model;
    const int x = model.tensor({1, 4});
    const int y = model.tensor({1, 4});
    const int z = model.tensor({1, 4});
    model.op(BuiltinOperator::logistic, {x}, {y});
    model.op(code, {y}, {z}, {}, custom_code);
    model.inputs({x});
    model.outputs({z});
    return model;
}

TEST(ModelLoading, UnknownOperatorNamesFileOperatorAndIndex) {
    corvalo::testing::TemporaryDataFolder folder;
    // A built-in code without a known name is shown by its number, while code 32 marks a custom
    // operator, which is shown with the name stored in the file.
    const auto softmax = model_with_second_operator(25).write(folder.folder(), "softmax.tflite");
    EXPECT_EQ(load_error(softmax), "Model file " + softmax + ": operator 1 (BUILTIN_25) is not supported");
    const auto custom = model_with_second_operator(32, "Landmarks2TransformMatrix").write(folder.folder(), "custom.tflite");
    EXPECT_EQ(load_error(custom), "Model file " + custom + ": operator 1 (CUSTOM(Landmarks2TransformMatrix)) is not supported");
}

struct UnsupportedCase {
    // Also the name of the model's file, so it must be unique and fit for a file name.
    std::string name;
    TinyModel model;
    // Empty when the fault lies in a tensor or in the model's outputs, where the message names no
    // operator.
    std::string operator_text;
    std::string problem;
};

// Each block builds a model that departs from the supported ones in one respect, so the message
// can only come from that. The braces let every case reuse the names m, x and y.
std::vector<UnsupportedCase> unsupported_cases() {
    using enum BuiltinOperator;
    std::vector<UnsupportedCase> cases;
    {
        TinyModel m;
        const int x = m.tensor({1, 2, 2, 1});
        const int y = m.tensor({1, 2, 2, 1});
        // The 1x1 kernel and the shapes fit together, leaving the activation as the only thing to
        // refuse.
        m.op(conv_2d, {x, m.constant({1, 1, 1, 1}, {1}), m.constant({1}, {0})}, {y},
             testing::conv_options(Padding::same, 1, 1, Activation::tanh));
        m.inputs({x});
        m.outputs({y});
        cases.push_back({"tanh_activation", std::move(m), "operator 0 (CONV_2D)", "with fused activation TANH is not supported"});
    }
    {
        TinyModel m;
        const int x = m.tensor({1, 2, 2, 3});
        const int y = m.tensor({1, 2, 2});
        // Axis 3 is the channels, and the output shape {1, 2, 2} is right for it, so it is the
        // axis that is refused and not the shape.
        m.op(mean, {x, m.int_constant({1}, {3})}, {y});
        m.inputs({x});
        m.outputs({y});
        cases.push_back({"mean_over_channels", std::move(m), "operator 0 (MEAN)", "is supported over the height and width axes only"});
    }
    {
        TinyModel m;
        const int x = m.tensor({1, 2, 2, 1});
        const int y = m.tensor({1, 4, 4, 1});
        // Fields 2 and 3 of the options are align_corners and half_pixel_centers; each is switched
        // on here.
        m.op(resize_bilinear, {x, m.int_constant({2}, {4, 4})}, {y}, {testing::bool_field(2, true), testing::bool_field(3, true)});
        m.inputs({x});
        m.outputs({y});
        cases.push_back({"resize_both_modes", std::move(m), "operator 0 (RESIZE_BILINEAR)", "with both align_corners and half_pixel_centers is not supported"});
    }
    {
        TinyModel m;
        const int x = m.tensor({1, 4, 4, 1});
        const int y = m.tensor({1, 1, 1, 1});  // a 3x3 VALID window gives 2x2
        m.op(conv_2d, {x, m.constant({1, 3, 3, 1}, std::vector<float>(9, 1.0f)), m.constant({1}, {0})}, {y},
             testing::conv_options(Padding::valid, 1, 1));
        m.inputs({x});
        m.outputs({y});
        cases.push_back({"wrong_output_shape", std::move(m), "operator 0 (CONV_2D)", "has an output shape that does not match its inputs"});
    }
    {
        TinyModel m;
        const int x = m.tensor({1, 2});
        // The shape asks for two floats and the data holds one. Tensors are numbered in the order
        // they are made, so this second one appears as t1 in the message.
        const int one_value = m.constant({2}, {1.0f});
        const int y = m.tensor({1, 2});
        m.op(add, {x, one_value}, {y});
        m.inputs({x});
        m.outputs({y});
        cases.push_back({"short_constant", std::move(m), "", "constant t1 does not fill its shape"});
    }
    {
        TinyModel m;
        const int x = m.tensor({1, 4});
        const int later = m.tensor({1, 4});
        const int y = m.tensor({1, 4});
        // Operators run in file order: ADD at index 0 reads a tensor that LOGISTIC writes only at
        // index 1.
        m.op(add, {x, later}, {y});
        m.op(logistic, {x}, {later});
        m.inputs({x});
        m.outputs({y});
        cases.push_back({"operators_out_of_order", std::move(m), "operator 0 (ADD)", "reads a tensor no earlier operator writes"});
    }
    {
        TinyModel m;
        const int x = m.tensor({1, 4});
        const int y = m.tensor({1, 4});
        const int never_written = m.tensor({1, 4});
        m.op(logistic, {x}, {y});
        m.inputs({x});
        // The first output is computed, so the check has to look at every output; the third tensor
        // made is reported as t2.
        m.outputs({y, never_written});
        cases.push_back({"output_not_computed", std::move(m), "", "output t2 is not computed"});
    }
    {
        TinyModel m;
        const int x = m.tensor({1, 4}, TensorType::int8);
        const int y = m.tensor({1, 4}, TensorType::int8);
        m.op(logistic, {x}, {y});
        m.inputs({x});
        m.outputs({y});
        cases.push_back({"quantized_tensors", std::move(m), "", "input or output t0 is not float32"});
    }
    {
        TinyModel m;
        const int x = m.tensor({1, 4});
        const int y = m.tensor({1, 4});
        const int z = m.tensor({1, 4});
        // Makes y a computed value instead of a constant, which is what the DEQUANTIZE after it is
        // refused for.
        m.op(logistic, {x}, {y});
        m.op(dequantize, {y}, {z});
        m.inputs({x});
        m.outputs({z});
        cases.push_back({"dequantize_at_run_time", std::move(m), "operator 1 (DEQUANTIZE)", "is supported on float16 or float32 constants only"});
    }
    return cases;
}

TEST(ModelLoading, UnsupportedOptionsNameFileAndOperator) {
    corvalo::testing::TemporaryDataFolder folder;
    for (const auto& c : unsupported_cases()) {
        const auto path = c.model.write(folder.folder(), c.name + ".tflite");
        // The path and operator must stand together in this order, while the problem may follow
        // anywhere. With an empty operator text the first part still requires the path and its
        // colon.
        EXPECT_THAT(load_error(path), AllOf(HasSubstr("Model file " + path + ": " + c.operator_text), HasSubstr(c.problem))) << c.name;
    }
}

TEST(ModelLoading, NeedsAtLeastOneThread) {
    corvalo::testing::TemporaryDataFolder folder;
    TinyModel m;
    const int x = m.tensor({1, 4});
    const int y = m.tensor({1, 4});
    m.op(BuiltinOperator::logistic, {x}, {y});
    m.inputs({x});
    m.outputs({y});
    // The model itself is valid, so the thread count of 0 is the only cause. The runner is built
    // directly because load_error does not catch ValueError.
    EXPECT_THROW(ModelRunner(m.write(folder.folder()), 0), ValueError);
}

// Random byte changes to a small valid model: each either loads and runs or fails with RuntimeError.
TEST(ModelLoading, DamagedBytesNeverCrash) {
    TinyModel m;
    const int x = m.tensor({1, 4, 4, 2});
    const int conv = m.tensor({1, 2, 2, 2});
    const int sum = m.tensor({1, 2, 2, 2});
    const int joined = m.tensor({1, 2, 2, 4});
    // A 3x3 VALID window on 4x4 gives 4 - 3 + 1 = 2 in each direction, and 2 filters of 3 * 3 * 2
    // weights need the 36 values.
    m.op(BuiltinOperator::conv_2d, {x, m.constant({2, 3, 3, 2}, std::vector<float>(36, 0.5f)), m.constant({2}, {1, 2})}, {conv},
         testing::conv_options(Padding::valid, 1, 1, Activation::relu));
    m.op(BuiltinOperator::add, {conv, m.constant({2}, {3, 4})}, {sum});
    // Field 0 is the axis: joining along 3 puts 2 and 2 channels together to the 4 of the output.
    m.op(BuiltinOperator::concatenation, {conv, sum}, {joined}, {testing::int32_field(0, 3)});
    m.inputs({x});
    m.outputs({joined});
    const auto original = m.bytes();

    corvalo::testing::TemporaryDataFolder folder;
    const auto path = (folder.folder() / "damaged.tflite").string();
    // The fixed seed makes a failing trial repeat on the next run.
    std::mt19937 generator(11);
    int loaded = 0;
    for (int trial = 0; trial < 1000; ++trial) {
        auto bytes = original;
        // Trials take 1, 2 and 3 changes in turn. A position can be drawn twice or receive the
        // value it already had, so fewer bytes may really differ.
        const int changes = 1 + trial % 3;
        for (int c = 0; c < changes; ++c) {
            // Since C++17 the right side of an assignment is evaluated first, so the new value is
            // drawn before the position and the sequence is the same with every compiler.
            bytes[generator() % bytes.size()] = static_cast<std::uint8_t>(generator());
        }
        write_bytes(path, bytes, bytes.size());
        try {
            ModelRunner runner(path, 1);
            // Running belongs inside the try as well, since damage can pass loading and show only
            // here. Any exception other than RuntimeError escapes and fails the test.
            runner.run();
            ++loaded;
        } catch (const RuntimeError&) {
        }
    }
    // A loader that refused everything would satisfy the loop above; at least one damaged model
    // must still load and run.
    EXPECT_GT(loaded, 0);  // some changes only touch weights
}

}  // namespace
}  // namespace corvalo::inference
