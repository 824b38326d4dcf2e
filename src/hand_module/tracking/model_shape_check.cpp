/*
 * Compares the tensors of a loaded model with the shapes a pipeline stage relies on and throws
 * RuntimeError at the first difference. Counts are compared before shapes, so a shape is asked for
 * only at an index that exists. Sizes must match exactly, in number and order of dimensions.
 */
#include "hand_module/tracking/model_shape_check.hpp"

#include "core/errors.hpp"

namespace corvalo::hand_tracking {
namespace {

// Writes a shape as "[1, 192, 192, 3]"; a shape without dimensions gives "[]".
std::string shape_text(const std::vector<std::size_t>& shape) {
    std::string text = "[";
    for (std::size_t i = 0; i < shape.size(); ++i) text += (i ? ", " : "") + std::to_string(shape[i]);
    return text + "]";
}

void fail(const std::string& model_path, const std::string& tensor, const std::vector<std::size_t>& found,
          const std::vector<std::size_t>& wanted) {
    throw RuntimeError("Unexpected model " + model_path + ": " + tensor + " has shape " + shape_text(found) +
                       ", expected " + shape_text(wanted));
}

}  // namespace

void check_model_shapes(const inference::ModelRunner& runner, const std::string& model_path,
                        const ExpectedShapes& expected) {
    if (runner.input_count() != 1) {
        throw RuntimeError("Unexpected model " + model_path + ": " + std::to_string(runner.input_count()) +
                           " inputs, expected 1");
    }
    if (runner.input_shape(0) != expected.input) fail(model_path, "input 0", runner.input_shape(0), expected.input);
    // Must precede the loop, which takes its indices from `expected.outputs` and would otherwise
    // ask the runner for outputs it may not have.
    if (runner.output_count() != expected.outputs.size()) {
        throw RuntimeError("Unexpected model " + model_path + ": " + std::to_string(runner.output_count()) +
                           " outputs, expected " + std::to_string(expected.outputs.size()));
    }
    for (std::size_t i = 0; i < expected.outputs.size(); ++i) {
        if (runner.output_shape(i) != expected.outputs[i]) {
            fail(model_path, "output " + std::to_string(i), runner.output_shape(i), expected.outputs[i]);
        }
    }
}

}  // namespace corvalo::hand_tracking
