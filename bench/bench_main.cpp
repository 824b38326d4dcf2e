// The benchmarks' main: Google Benchmark's, with OpenCV's loops on the calling threads as the program
// has them, run as on an AVX2 processor when CORVALO_BENCH_AVX2 is 1.
#include <cstdlib>
#include <iostream>
#include <string>

#include <benchmark/benchmark.h>

#include "app/instruction_set_limit.hpp"
#include "core/errors.hpp"
#include "core/opencv_threads.hpp"

namespace {

// Whether CORVALO_BENCH_AVX2 asks for the limit; fails on a value other than 0 or 1.
bool avx2_limit_asked() {
    const char* value = std::getenv("CORVALO_BENCH_AVX2");
    if (value == nullptr || std::string(value) == "0" || std::string(value).empty()) return false;
    if (std::string(value) == "1") return true;
    throw corvalo::ValueError(std::string("CORVALO_BENCH_AVX2 must be 0 or 1, not \"") + value + "\"");
}

}  // namespace

int main(int argc, char** argv) {
    corvalo::run_opencv_loops_on_calling_threads();
    try {
        const bool limited = avx2_limit_asked();
        if (limited) corvalo::limit_instruction_sets_to_avx2();
        benchmark::AddCustomContext("instruction_sets", limited ? "limited to AVX2" : "all this processor runs");
    } catch (const std::exception& error) {
        std::cerr << "corvalo_bench: " << error.what() << '\n';
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
