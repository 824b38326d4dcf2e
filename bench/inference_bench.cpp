// One inference of each published model, with 1 and with 4 threads.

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
    corvalo::inference::ModelRunner runner(path, static_cast<int>(state.range(0)));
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
}

#define CORVALO_MODEL_BENCHMARK(name, file)                                          \
    void name(benchmark::State& state) { run_model(state, file); }                   \
    BENCHMARK(name)->Arg(1)->Arg(4)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime()

CORVALO_MODEL_BENCHMARK(BM_PalmDetectionFull, "hand/palm_detection_full.tflite");
CORVALO_MODEL_BENCHMARK(BM_PalmDetectionLite, "hand/palm_detection_lite.tflite");
CORVALO_MODEL_BENCHMARK(BM_HandLandmarkFull, "hand/hand_landmark_full.tflite");
CORVALO_MODEL_BENCHMARK(BM_HandLandmarkLite, "hand/hand_landmark_lite.tflite");
CORVALO_MODEL_BENCHMARK(BM_PoseDetection, "pose/pose_detection.tflite");
CORVALO_MODEL_BENCHMARK(BM_PoseLandmarkLite, "pose/pose_landmark_lite.tflite");
CORVALO_MODEL_BENCHMARK(BM_PoseLandmarkFull, "pose/pose_landmark_full.tflite");
CORVALO_MODEL_BENCHMARK(BM_PoseLandmarkHeavy, "pose/pose_landmark_heavy.tflite");

}  // namespace
