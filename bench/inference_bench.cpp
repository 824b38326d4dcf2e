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
// oneDNN on NHWC tensors (old: before the blocked layout existed) and on its channel blocks, one
// thread, wall ms, two runs a few minutes apart, old and new interleaved on cores 13-14 of the
// same machine while the load stayed between 57 and 70 (processor time within 1 ms of wall,
// up to 6 ms under it for pose_landmark_heavy):
//
//   model                  old native  blocked native  old AVX2    blocked AVX2
//   palm_detection_full    12.2, 15.9   13.9, 13.8     14.1, 15.1   11.7, 14.0
//   palm_detection_lite    11.9, 12.6   10.1, 12.3     11.1, 11.0   10.6, 11.7
//   hand_landmark_full     11.5, 12.7   11.2, 13.3     11.4, 12.9    8.7, 10.4
//   hand_landmark_lite      6.5,  6.7    6.4,  6.3      6.1,  7.3    5.2,  6.0
//   pose_detection         15.7, 14.3   14.1, 14.9     16.0, 14.9   19.1, 15.3
//   pose_landmark_lite     14.5, 13.6   15.7, 14.7     14.1, 13.6   13.8, 14.4
//   pose_landmark_full     22.9, 23.2   21.7, 22.7     20.5, 21.7   19.6, 18.7
//   pose_landmark_heavy    75.1, 70.9   71.0, 75.6     74.8, 78.2   64.3, 70.1
//
// With AVX-512 oneDNN picks NHWC for most convolutions even when the layout is left to it, so the
// two layouts run nearly the same kernels; with AVX2 it picks nChw8c and the blocked network is
// up to a fifth faster, but not for every model (pose_detection), so the runner times both at
// load. Of the 1x1 convolutions that feed a 3x3 depthwise one alone, oneDNN fuses only a few
// (2 in hand_landmark_full) into one kernel; for the others it offers only its reference wrapper
// that runs the two one after the other, which the network leaves as two primitives. The fused
// pairs gained little (hand_landmark_full on blocks, AVX2: 9.0, 10.7 ms with them, 10.6, 11.0
// without; native 11.7, 12.8 with, 12.6, 12.2 without), within what this load lets one see.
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
