// Speed of the hand tracker's stages and frames on a 640 x 480 camera frame with one hand (two for
// the two-hand frame). The stage benchmarks include the frame's conversion to float RGB, which a
// tracked frame makes once.
#include <filesystem>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "camera_frame.hpp"
#include "hand_module/tracking/hand_roi.hpp"
#include "hand_module/tracking/hand_tracker.hpp"
#include "hand_module/tracking/image_to_tensor.hpp"
#include "hand_module/tracking/worker_thread.hpp"
#include "support/temporary_data_folder.hpp"

namespace corvalo::hand_tracking {
namespace {

const std::filesystem::path model_folder = testing::shipped_data_folder() / "ml_models/hand";

using corvalo::testing::camera_frame;

int threads(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

// The frame's one conversion to float RGB per processed frame.
void BM_FrameConversion(benchmark::State& state) {
    const cv::Mat frame = camera_frame();
    for (auto _ : state) benchmark::DoNotOptimize(normalized_rgb(frame));
}

// The crop of one hand from a converted frame into the landmark model's 224 x 224 input.
void BM_HandCrop(benchmark::State& state) {
    const cv::Mat picture = normalized_rgb(camera_frame());
    const NormalizedRect region{0.4f, 0.5f, 0.3f, 0.4f, 0.5f};
    std::vector<float> tensor(224 * 224 * 3);
    for (auto _ : state) {
        image_to_tensor(picture, region, {224, 224, true, TensorBorder::replicate}, tensor.data());
        benchmark::DoNotOptimize(tensor.data());
    }
}

void BM_PalmDetection(benchmark::State& state) {
    PalmDetectionModel model((model_folder / "palm_detection_full.tflite").string(), threads(state), 0.5f);
    const cv::Mat frame = camera_frame();
    for (auto _ : state) benchmark::DoNotOptimize(model.detect(normalized_rgb(frame)));
}

void BM_HandLandmark(benchmark::State& state) {
    PalmDetectionModel palm((model_folder / "palm_detection_full.tflite").string(), 1, 0.5f);
    HandLandmarkModel model((model_folder / "hand_landmark_full.tflite").string(), threads(state));
    const cv::Mat frame = camera_frame();
    const auto palms = palm.detect(normalized_rgb(frame));
    if (palms.empty()) return state.SkipWithError("no palm in the benchmark frame");
    const NormalizedRect region = palm_detection_to_roi(palms[0], {frame.cols, frame.rows});
    for (auto _ : state) benchmark::DoNotOptimize(model.estimate(normalized_rgb(frame), region));
}

// One hand tracked from the previous frame: landmarks only.
void BM_TrackedFrame(benchmark::State& state) {
    HandTrackerOptions options;
    options.max_num_hands = 1;
    auto tracker = make_hand_tracker(model_folder, options, threads(state));
    const cv::Mat frame = camera_frame();
    if (tracker->process(frame).size() != 1) return state.SkipWithError("no hand in the benchmark frame");
    for (auto _ : state) {
        benchmark::DoNotOptimize(tracker->process(frame));
        if (tracker->detection_ran()) return state.SkipWithError("palm detection ran on a tracked frame");
    }
}

// One hand tracked while two are allowed, as the shipped configuration has it: palm detection and
// the tracked hand's landmarks, beside each other when the tracker has two lanes.
void BM_TrackedFrameBesideDetection(benchmark::State& state) {
    auto tracker = make_hand_tracker(model_folder, {}, threads(state));
    const cv::Mat frame = camera_frame();
    if (tracker->process(frame).size() != 1) return state.SkipWithError("no hand in the benchmark frame");
    for (auto _ : state) {
        if (tracker->process(frame).size() != 1) return state.SkipWithError("the hand was lost");
        if (!tracker->detection_ran()) return state.SkipWithError("palm detection did not run");
    }
}

// Two hands tracked from the previous frame: the landmarks of both, beside each other when the
// tracker has two lanes.
void BM_TwoTrackedHands(benchmark::State& state) {
    auto tracker = make_hand_tracker(model_folder, {}, threads(state));
    cv::Mat frame = cv::imread(
        (std::filesystem::path(CORVALO_TESTDATA_DIR) / "hands/webcam_two_open_palms_large.jpg").string(),
        cv::IMREAD_COLOR);
    if (frame.empty()) return state.SkipWithError("no two-hand picture in the test data");
    cv::resize(frame, frame, cv::Size(640, 480), 0, 0, cv::INTER_AREA);
    if (tracker->process(frame).size() != 2) return state.SkipWithError("not two hands in the benchmark frame");
    for (auto _ : state) {
        if (tracker->process(frame).size() != 2) return state.SkipWithError("a hand was lost");
        if (tracker->detection_ran()) return state.SkipWithError("palm detection ran on a tracked frame");
    }
}

// A frame searched from scratch: palm detection, then landmarks of the hand found.
void BM_DetectionFrame(benchmark::State& state) {
    auto tracker = make_hand_tracker(model_folder, {}, threads(state));
    const cv::Mat frame = camera_frame();
    for (auto _ : state) {
        tracker->reset();
        if (tracker->process(frame).size() != 1) return state.SkipWithError("no hand in the benchmark frame");
    }
}

// What a landmark run on another lane costs beyond the run: handing it over and waiting for it.
void BM_LaneHandOver(benchmark::State& state) {
    WorkerThread worker;
    for (auto _ : state) {
        PendingTasks pending;
        pending.add(worker.post([] {}));
        pending.finish();
    }
}

BENCHMARK(BM_LaneHandOver)->Unit(benchmark::kMicrosecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_FrameConversion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandCrop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PalmDetection)->ArgName("threads")->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_HandLandmark)->ArgName("threads")->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_TrackedFrame)->ArgName("threads")->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_TrackedFrameBesideDetection)->ArgName("threads")->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_TwoTrackedHands)->ArgName("threads")->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_DetectionFrame)->ArgName("threads")->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
}  // namespace corvalo::hand_tracking
