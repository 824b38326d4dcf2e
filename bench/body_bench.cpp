// Speed of the pose tracker's stages and frames on a 640 x 480 camera frame with one whole body,
// with one thread and with the program's threads. Each reports the wall time and the processor
// time of the whole process (all threads) per frame.
#include <filesystem>

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "body_module/tracking/pose_roi.hpp"
#include "body_module/tracking/pose_tracker.hpp"
#include "hand_module/tracking/image_to_tensor.hpp"
#include "inference/thread_count.hpp"
#include "support/temporary_data_folder.hpp"

namespace corvalo::body_tracking {
namespace {

const std::filesystem::path model_folder = testing::shipped_data_folder() / "ml_models/pose";

// A standing person scaled to the frame's height, on grey.
cv::Mat camera_frame() {
    cv::Mat frame(480, 640, CV_8UC3, cv::Scalar::all(128));
    const auto picture =
        std::filesystem::path(CORVALO_TESTDATA_DIR) / "body/body_standing_feet_visible_tfjs_squats_f000.jpg";
    cv::Mat person = cv::imread(picture.string(), cv::IMREAD_COLOR);
    if (person.empty()) return frame;
    cv::resize(person, person, cv::Size(person.cols * 480 / person.rows, 480), 0, 0, cv::INTER_AREA);
    person.copyTo(frame(cv::Rect((640 - person.cols) / 2, 0, person.cols, person.rows)));
    return frame;
}

int threads(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

void BM_PoseDetection(benchmark::State& state) {
    PoseDetectionModel model((model_folder / "pose_detection.tflite").string(), threads(state), 0.6f);
    const cv::Mat frame = camera_frame();
    for (auto _ : state) benchmark::DoNotOptimize(model.detect(hand_tracking::normalized_rgb(frame)));
}

void BM_PoseLandmark(benchmark::State& state) {
    PoseDetectionModel detector((model_folder / "pose_detection.tflite").string(), 1, 0.6f);
    PoseLandmarkModel model((model_folder / "pose_landmark_full.tflite").string(), threads(state));
    const cv::Mat frame = camera_frame();
    const auto bodies = detector.detect(hand_tracking::normalized_rgb(frame));
    if (bodies.empty()) return state.SkipWithError("no body in the benchmark frame");
    const NormalizedRect region = pose_detection_to_roi(bodies[0], {frame.cols, frame.rows});
    for (auto _ : state) benchmark::DoNotOptimize(model.estimate(hand_tracking::normalized_rgb(frame), region));
}

// The body tracked from the previous frame: landmarks and smoothing, no detection.
void BM_TrackedBodyFrame(benchmark::State& state) {
    auto tracker = make_pose_tracker(model_folder, {0.6f, 0.6f, true}, threads(state));
    const cv::Mat frame = camera_frame();
    if (!tracker->process(frame)) return state.SkipWithError("no body in the benchmark frame");
    for (auto _ : state) {
        benchmark::DoNotOptimize(tracker->process(frame));
        if (tracker->detection_ran()) return state.SkipWithError("pose detection ran on a tracked frame");
    }
}

// A frame searched from scratch: pose detection, then the landmarks of the body found.
void BM_DetectionBodyFrame(benchmark::State& state) {
    auto tracker = make_pose_tracker(model_folder, {0.6f, 0.6f, true}, threads(state));
    const cv::Mat frame = camera_frame();
    for (auto _ : state) {
        tracker->reset();
        if (!tracker->process(frame)) return state.SkipWithError("no body in the benchmark frame");
    }
}

void thread_counts(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("threads")->Arg(1);
    if (inference::inference_thread_count() > 1) benchmark->Arg(inference::inference_thread_count());
    benchmark->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_PoseDetection)->Apply(thread_counts);
BENCHMARK(BM_PoseLandmark)->Apply(thread_counts);
BENCHMARK(BM_TrackedBodyFrame)->Apply(thread_counts);
BENCHMARK(BM_DetectionBodyFrame)->Apply(thread_counts);

}  // namespace
}  // namespace corvalo::body_tracking
