#pragma once
// Where the tests find the installed model files.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace corvalo::inference::testing {

// data/ml_models/<relative> beside the build, or in the source tree. Empty when absent.
inline std::string find_model_file(const std::string& relative) {
    const std::filesystem::path source_data = std::filesystem::path(__FILE__).parent_path() / "../../data/ml_models";
    for (const auto& folder : {std::filesystem::path(CORVALO_BINARY_DIR) / "data/ml_models", source_data}) {
        if (std::filesystem::is_regular_file(folder / relative)) return (folder / relative).string();
    }
    return {};
}

}  // namespace corvalo::inference::testing

// Sets `path` to the model file or fails the test, saying how to install it.
#define CORVALO_REQUIRE_MODEL_FILE(path, relative)                                                          \
    const std::string path = ::corvalo::inference::testing::find_model_file(relative);                     \
    if (path.empty()) GTEST_FAIL() << "Model file data/ml_models/" << (relative) << " is missing; run ./setup"
