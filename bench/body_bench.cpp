// Speed of the pose tracker's stages and frames on a 640 x 480 camera frame with one whole body,
// with one thread and with the program's threads. Each reports the wall time and the processor
// time of the whole process (all threads) per frame.
//
// Median of 3 repetitions on 2026-12-19 (15 logical CPUs, load average about 65 from other builds;
// four spinning inference threads then lose most of their time waiting for a core):
//                          1 thread           4 threads
//                          wall   processor   wall    processor
//   BM_BodyDetection       10.5   11.7 ms     237     380 ms
//   BM_BodyLandmark        11.9   12.9 ms     1304    1656 ms
//   BM_TrackedBodyFrame    12.1   13.0 ms     732     1083 ms
//   BM_DetectionBodyFrame  20.2   20.6 ms     391     769 ms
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

void BM_BodyDetection(benchmark::State& state) {
    PoseDetectionModel model((model_folder / "pose_detection.tflite").string(), threads(state), 0.6f);
    const cv::Mat frame = camera_frame();
    for (auto _ : state) benchmark::DoNotOptimize(model.detect(hand_tracking::normalized_rgb(frame)));
}

void BM_BodyLandmark(benchmark::State& state) {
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

BENCHMARK(BM_BodyDetection)->Apply(thread_counts);
BENCHMARK(BM_BodyLandmark)->Apply(thread_counts);
BENCHMARK(BM_TrackedBodyFrame)->Apply(thread_counts);
BENCHMARK(BM_DetectionBodyFrame)->Apply(thread_counts);

}  // namespace
}  // namespace corvalo::body_tracking
