/*
 * Lowers three separate choices of instructions to AVX2: oneDNN's, the face search's and the model
 * runners' choice of runtime. Both checks come first, so when one fails the face search and the
 * model runners stay as they were.
 */
#include "app/instruction_set_limit.hpp"

#include <algorithm>

#include <oneapi/dnnl/dnnl.hpp>

#include "core/errors.hpp"
#include "head_module/face_search.hpp"
#include "inference/model_runner.hpp"

namespace corvalo {

void limit_instruction_sets_to_avx2() {
    const std::vector<InstructionSet> supported = supported_instruction_sets();
    if (std::find(supported.begin(), supported.end(), InstructionSet::avx2) == supported.end()) {
        throw RuntimeError("This processor does not run AVX2, so it cannot be limited to it");
    }
    if (dnnl::set_max_cpu_isa(dnnl::cpu_isa::avx2) != dnnl::status::success) {
        throw RuntimeError("oneDNN has chosen its instructions already; limit them to AVX2 before the first model loads");
    }
    limit_face_search_instruction_set(InstructionSet::avx2);
    inference::keep_cheapest_runtime_to_onednn();
}

}  // namespace corvalo
