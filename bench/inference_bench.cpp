// One inference of each published model: on oneDNN (one thread), and on XNNPACK with 1 and with 4
// threads, the pool used where it pays or always; the processor time counts every thread.
//
// Median of 3 on the development machine (AMD EPYC, AVX-512, 15 cores, oneDNN 2.6.3, Debian's
// XNNPACK 0.0~git20220216) while other builds and tests kept the load between 25 and 35, one
// thread, wall time (processor time within 0.2 ms of it); oneDNN also limited to AVX2 with
// ONEDNN_MAX_CPU_ISA=AVX2 (XNNPACK has no such setting, so its figures are AVX-512 in both):
//
//   model                  oneDNN   oneDNN AVX2   XNNPACK   XNNPACK, 4 threads (pool not used)
//   palm_detection_full    7.8 ms     8.3 ms      9.9 ms     7.5 ms
//   palm_detection_lite    6.3        8.4         6.6        6.1
//   hand_landmark_full     5.4        8.1         5.5        7.0
//   hand_landmark_lite     2.4        3.5         2.7        2.7
//   pose_detection         6.6        9.4         6.9        7.0
//   pose_landmark_lite     7.7        7.6         8.2        9.3
//   pose_landmark_full    12.9       11.7        13.7       13.9
//   pose_landmark_heavy   39.2       44.7        35.1       40.1
//
// Runs a minute apart differ by up to 20 % on this load (pose_landmark_heavy gave 30.3 ms on
// oneDNN and 47.2 ms on XNNPACK in the run before), so neither runtime is faster for every model;
// the runner times both at load and keeps the one that costs less processor time.
//
// A pool's fork and join waits for every worker, so on a machine whose cores are taken it costs
// far more than it saves; the runner times both ways at load and keeps the pool only where its
// processor time is at most 1.3 times that of one thread.
//
// oneDNN picks brgconv_1x1 / jit_1x1 / brdgmm_dw / brgconv with AVX-512 and jit_1x1 / jit_dw /
// jit:avx2 with AVX2 for every convolution (ONEDNN_VERBOSE=1 shows them), none of its reference
// kernels: a PReLU fused into a convolution would make it fall back to one, so PReLU runs alone.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "inference/model_files.hpp"
#include "inference/model_runner.hpp"

namespace {

void run_model(benchmark::State& state, const std::string& file) {
    const std::string path = corvalo::inference::testing::find_model_file(file);
    if (path.empty()) {
        state.SkipWithError(("model file data/ml_models/" + file + " is missing; run ./setup").c_str());
        return;
    }
    using corvalo::inference::PoolUse;
    using corvalo::inference::Runtime;
    const auto pool_use = state.range(1) != 0 ? PoolUse::always : PoolUse::where_it_pays;
    constexpr Runtime runtimes[] = {Runtime::xnnpack, Runtime::onednn_nhwc, Runtime::onednn_blocked};
    const Runtime runtime = runtimes[state.range(2)];
    corvalo::inference::ModelRunner runner(path, static_cast<int>(state.range(0)), pool_use, runtime);
    std::size_t count = 1;
    for (auto d : runner.input_shape(0)) count *= d;
    std::mt19937 generator(3);
    std::uniform_real_distribution<float> distribution(0.0f, 1.0f);
    std::generate_n(runner.input(0), count, [&] { return distribution(generator); });
    runner.run();  // first run outside the timing
    for (auto _ : state) {
        runner.run();
        benchmark::DoNotOptimize(runner.output(0)[0]);
    }
    state.counters["on_pool"] = runner.runs_on_pool() ? 1 : 0;
}

// onednn: 0 for XNNPACK, 1 for oneDNN on NHWC tensors, 2 for oneDNN on its channel blocks.
#define CORVALO_MODEL_BENCHMARK(name, file)                                          \
    void name(benchmark::State& state) { run_model(state, file); }                   \
    BENCHMARK(name)                                                                  \
        ->Args({1, 0, 1})                                                            \
        ->Args({1, 0, 2})                                                            \
        ->Args({1, 0, 0})                                                            \
        ->Args({4, 0, 0})                                                            \
        ->Args({4, 1, 0})                                                            \
        ->ArgNames({"threads", "always_pool", "onednn"})                             \
        ->Unit(benchmark::kMillisecond)                                              \
        ->UseRealTime()                                                              \
        ->MeasureProcessCPUTime()

CORVALO_MODEL_BENCHMARK(BM_PalmDetectionFull, "hand/palm_detection_full.tflite");
CORVALO_MODEL_BENCHMARK(BM_PalmDetectionLite, "hand/palm_detection_lite.tflite");
CORVALO_MODEL_BENCHMARK(BM_HandLandmarkFull, "hand/hand_landmark_full.tflite");
CORVALO_MODEL_BENCHMARK(BM_HandLandmarkLite, "hand/hand_landmark_lite.tflite");
CORVALO_MODEL_BENCHMARK(BM_PoseDetection, "pose/pose_detection.tflite");
CORVALO_MODEL_BENCHMARK(BM_PoseLandmarkLite, "pose/pose_landmark_lite.tflite");
CORVALO_MODEL_BENCHMARK(BM_PoseLandmarkFull, "pose/pose_landmark_full.tflite");
CORVALO_MODEL_BENCHMARK(BM_PoseLandmarkHeavy, "pose/pose_landmark_heavy.tflite");

}  // namespace
