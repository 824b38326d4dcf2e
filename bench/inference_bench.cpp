// One inference of each published model, with 1 and with 4 threads, the pool used where it pays
// or always; the processor time counts every thread.
//
// One run each on the development machine (AMD EPYC, AVX-512, 15 cores, Debian's XNNPACK
// 0.0~git20220216) while other builds and tests kept the load near 75; wall / processor time:
//
//   model                  1 thread         4 threads, pool where it pays   pool always
//   palm_detection_full     7.7 /  7.1 ms    10.3 / 9.6 ms (not used)       852 / 1727 ms
//   hand_landmark_full      6.2 /  5.4 ms     6.0 / 5.4 ms (not used)      29.8 /   63 ms
//   pose_landmark_full     11.5 / 11.0 ms    12.8 / 12.3 ms (not used)      816 / 1672 ms
//
// A pool's fork and join waits for every worker, so on a machine whose cores are taken it costs
// far more than it saves; the runner times both ways at load and keeps the pool only where its
// processor time is at most 1.3 times that of one thread.
//
// With AVX2 one core peaks near 97 GFLOP/s (a register-only FMA loop), so hand_landmark_full (0.66 GFLOP),
// palm_detection_full (0.67) and pose_landmark_full (0.77) need at least 6.8, 6.9 and 7.9 ms on
// one thread. The f32 GEMM kernel of this XNNPACK build keeps one accumulator on the stack and
// runs the 1x1 convolutions, most of the work, at about 45% of that peak; AVX-512 does better.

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
    const auto runtime = state.range(2) != 0 ? Runtime::onednn : Runtime::xnnpack;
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

#define CORVALO_MODEL_BENCHMARK(name, file)                                          \
    void name(benchmark::State& state) { run_model(state, file); }                   \
    BENCHMARK(name)                                                                  \
        ->Args({1, 0, 1})                                                            \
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
