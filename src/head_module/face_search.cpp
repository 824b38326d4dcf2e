/*
 * Picks the build of the face search that fits the processor. What the processor reports and a
 * process-wide limit together give the list of supported sets, and both the fastest set and the
 * lookup of kernels go by that list. Comparisons with the limit rely on the enumerators being
 * declared from slowest to fastest.
 */
#include "head_module/face_search.hpp"

#include <algorithm>
#include <atomic>

#include "core/errors.hpp"

extern "C" {
const corvalo::FaceSearchKernels* corvalo_face_search_kernels_baseline();
const corvalo::FaceSearchKernels* corvalo_face_search_kernels_avx2();
const corvalo::FaceSearchKernels* corvalo_face_search_kernels_avx512();
}

namespace corvalo {
namespace {

// Atomic, so that one thread may set the limit while another looks up kernels.
std::atomic<InstructionSet> highest_allowed{InstructionSet::avx512};

}  // namespace

std::string to_string(InstructionSet instruction_set) {
    switch (instruction_set) {
        case InstructionSet::baseline:
            return "baseline";
        case InstructionSet::avx2:
            return "avx2";
        case InstructionSet::avx512:
            return "avx512";
    }
    return "unknown";
}

std::vector<InstructionSet> supported_instruction_sets() {
    __builtin_cpu_init();
    std::vector<InstructionSet> supported{InstructionSet::baseline};
    // Read once, so that both tests below see the same limit even if it changes meanwhile.
    const InstructionSet highest = highest_allowed.load();
    if (highest >= InstructionSet::avx2 && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
        supported.push_back(InstructionSet::avx2);
    }
    // All four extensions are required; a processor with only some of them stays at a lower set.
    if (highest >= InstructionSet::avx512 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq")) {
        supported.push_back(InstructionSet::avx512);
    }
    return supported;
}

void limit_face_search_instruction_set(InstructionSet most) { highest_allowed.store(most); }

// The list is never empty, as the baseline is in it whatever the limit, and it is filled in rising
// order.
InstructionSet fastest_instruction_set() { return supported_instruction_sets().back(); }

const FaceSearchKernels& face_search_kernels(InstructionSet instruction_set) {
    const std::vector<InstructionSet> supported = supported_instruction_sets();
    // Refuses a set above the limit as well as one the processor lacks, before any of its kernels
    // can be called.
    if (std::find(supported.begin(), supported.end(), instruction_set) == supported.end()) {
        throw RuntimeError("This processor does not run the " + to_string(instruction_set) + " face search");
    }
    switch (instruction_set) {
        case InstructionSet::baseline:
            return *corvalo_face_search_kernels_baseline();
        case InstructionSet::avx2:
            return *corvalo_face_search_kernels_avx2();
        case InstructionSet::avx512:
            return *corvalo_face_search_kernels_avx512();
    }
    throw RuntimeError("No face search for instruction set " + std::to_string(static_cast<int>(instruction_set)));
}

}  // namespace corvalo
