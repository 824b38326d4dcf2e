// The AVX2 limit changes the whole process for good, so each case runs it in a child process.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <oneapi/dnnl/dnnl.hpp>

#include "app/instruction_set_limit.hpp"
#include "core/errors.hpp"
#include "head_module/face_search.hpp"
#include "inference/model_files.hpp"
#include "inference/model_runner.hpp"

namespace corvalo {
namespace {

bool runs_avx2() {
    const std::vector<InstructionSet> supported = supported_instruction_sets();
    return std::find(supported.begin(), supported.end(), InstructionSet::avx2) != supported.end();
}

// Ends the child process with status 0 when `problems` is empty, else prints them and ends with 1.
[[noreturn]] void exit_with(const std::ostringstream& problems) {
    std::cerr << problems.str();
    std::exit(problems.str().empty() ? 0 : 1);
}

// In the child: the limit, then what it must have changed.
[[noreturn]] void limit_and_check(const std::string& model_path) {
    limit_instruction_sets_to_avx2();
    std::ostringstream problems;
    const std::vector<InstructionSet> expected{InstructionSet::baseline, InstructionSet::avx2};
    if (supported_instruction_sets() != expected) problems << "the face search may run more than AVX2\n";
    if (fastest_instruction_set() != InstructionSet::avx2) problems << "the face search does not run AVX2\n";
    if (dnnl::get_effective_cpu_isa() != dnnl::cpu_isa::avx2) problems << "oneDNN does not run AVX2\n";
    // XNNPACK on the pool is the only runtime that runs on more than the calling thread.
    const inference::ModelRunner runner(model_path, 4, inference::PoolUse::always);
    if (runner.runs_on_pool()) problems << "the cheapest runtime was timed on XNNPACK\n";
    exit_with(problems);
}

// In the child: a model run on oneDNN, then the limit, which must fail saying why.
[[noreturn]] void limit_after_onednn_ran(const std::string& model_path) {
    const inference::ModelRunner runner(model_path, 1, inference::PoolUse::where_it_pays, inference::Runtime::onednn);
    std::ostringstream problems;
    try {
        limit_instruction_sets_to_avx2();
        problems << "the limit was taken after oneDNN ran\n";
    } catch (const RuntimeError& error) {
        if (std::string(error.what()).find("before the first model loads") == std::string::npos) {
            problems << "unclear message: " << error.what() << '\n';
        }
    }
    exit_with(problems);
}

class InstructionSetLimit : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        if (!runs_avx2()) GTEST_SKIP() << "this processor does not run AVX2";
    }
};

TEST_F(InstructionSetLimit, LeavesOneDnnTheFaceSearchAndTheRuntimeChoiceAtAvx2) {
    CORVALO_REQUIRE_MODEL_FILE(path, "hand/hand_landmark_lite.tflite");
    EXPECT_EXIT(limit_and_check(path), ::testing::ExitedWithCode(0), "");
}

TEST_F(InstructionSetLimit, FailsOnceOneDnnHasChosenItsInstructions) {
    CORVALO_REQUIRE_MODEL_FILE(path, "hand/hand_landmark_lite.tflite");
    EXPECT_EXIT(limit_after_onednn_ran(path), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace corvalo
