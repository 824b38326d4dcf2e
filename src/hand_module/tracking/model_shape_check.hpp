#pragma once
// Checks that a loaded model has the tensors a pipeline stage binds by position.

#include <cstddef>
#include <string>
#include <vector>

#include "inference/model_runner.hpp"

namespace corvalo::hand_tracking {

struct ExpectedShapes {
    std::vector<std::size_t> input;
    std::vector<std::vector<std::size_t>> outputs;
};

// Fails with RuntimeError naming the file and the first tensor that differs.
void check_model_shapes(const inference::ModelRunner& runner, const std::string& model_path,
                        const ExpectedShapes& expected);

}  // namespace corvalo::hand_tracking
