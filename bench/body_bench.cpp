// Speed of the pose tracker's stages and frames on a 640 x 480 camera frame with one whole body,
// with one thread and with the program's threads (each model on the shared pool only where it
// pays; the on_pool counters say what was chosen). Each reports the wall time and the processor
// time of the whole process (all threads) per frame.
//
// Median of 5 interleaved repetitions on 2026-12-19 (15 logical CPUs, load average 27 from other
// builds, so neither model used the pool), wall / processor:
//                          1 thread          4 threads
//   BM_BodyDetection        7.9 /  8.8 ms     8.0 /  9.0 ms
//   BM_BodyLandmark        12.7 / 13.7 ms    13.2 / 14.6 ms
//   BM_BodyCrop             0.28 ms
//   BM_TrackedBodyFrame    14.7 / 15.8 ms    13.1 / 14.1 ms
//   BM_DetectionBodyFrame  20.6 / 22.0 ms    20.3 / 23.5 ms
// The landmark model alone takes 12.7 ms of a tracked frame (tests/body_module/FIGURES.md).
#include <filesystem>
#include <memory>
#include <vector>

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

std::unique_ptr<PoseDetectionModel> detection_model(int thread_count) {
    return std::make_unique<PoseDetectionModel>((model_folder / "pose_detection.tflite").string(), thread_count, 0.6f);
}

std::unique_ptr<PoseLandmarkModel> landmark_model(int thread_count) {
    return std::make_unique<PoseLandmarkModel>((model_folder / "pose_landmark_full.tflite").string(), thread_count);
}

// Whether the payoff rule put each model on the shared pool (1) or on the calling thread (0).
void count_pool_use(benchmark::State& state, const PoseDetectionModel* detector, const PoseLandmarkModel* landmarks) {
    if (detector) state.counters["detection_on_pool"] = detector->runs_on_pool() ? 1 : 0;
    if (landmarks) state.counters["landmark_on_pool"] = landmarks->runs_on_pool() ? 1 : 0;
}

void BM_BodyDetection(benchmark::State& state) {
    const auto model = detection_model(threads(state));
    const cv::Mat frame = camera_frame();
    for (auto _ : state) benchmark::DoNotOptimize(model->detect(hand_tracking::normalized_rgb(frame)));
    count_pool_use(state, model.get(), nullptr);
}

void BM_BodyLandmark(benchmark::State& state) {
    const auto model = landmark_model(threads(state));
    const cv::Mat frame = camera_frame();
    const auto bodies = detection_model(1)->detect(hand_tracking::normalized_rgb(frame));
    if (bodies.empty()) return state.SkipWithError("no body in the benchmark frame");
    const NormalizedRect region = pose_detection_to_roi(bodies[0], {frame.cols, frame.rows});
    for (auto _ : state) benchmark::DoNotOptimize(model->estimate(hand_tracking::normalized_rgb(frame), region));
    count_pool_use(state, nullptr, model.get());
}

// The crop of the detected body from a converted frame into the landmark model's 256 x 256 input.
void BM_BodyCrop(benchmark::State& state) {
    const cv::Mat picture = hand_tracking::normalized_rgb(camera_frame());
    const auto bodies = detection_model(1)->detect(picture);
    if (bodies.empty()) return state.SkipWithError("no body in the benchmark frame");
    const NormalizedRect region = pose_detection_to_roi(bodies[0], {picture.cols, picture.rows});
    std::vector<float> tensor(256 * 256 * 3);
    for (auto _ : state) {
        hand_tracking::image_to_tensor(picture, region, {256, 256, true, hand_tracking::TensorBorder::replicate},
                                       tensor.data());
        benchmark::DoNotOptimize(tensor.data());
    }
}

// A tracker whose two models the benchmark can still ask about.
struct BenchTracker {
    explicit BenchTracker(int thread_count) {
        auto detection = detection_model(thread_count);
        auto landmarks = landmark_model(thread_count);
        detector = detection.get();
        landmark_estimator = landmarks.get();
        tracker = std::make_unique<PoseTracker>(std::move(detection), std::move(landmarks),
                                                PoseTrackerOptions{0.6f, 0.6f, true});
    }
    std::unique_ptr<PoseTracker> tracker;
    const PoseDetectionModel* detector = nullptr;
    const PoseLandmarkModel* landmark_estimator = nullptr;
};

// The body tracked from the previous frame: landmarks and smoothing, no detection.
void BM_TrackedBodyFrame(benchmark::State& state) {
    BenchTracker bench(threads(state));
    const cv::Mat frame = camera_frame();
    if (!bench.tracker->process(frame)) return state.SkipWithError("no body in the benchmark frame");
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench.tracker->process(frame));
        if (bench.tracker->detection_ran()) return state.SkipWithError("pose detection ran on a tracked frame");
    }
    count_pool_use(state, bench.detector, bench.landmark_estimator);
}

// A frame searched from scratch: pose detection, then the landmarks of the body found.
void BM_DetectionBodyFrame(benchmark::State& state) {
    BenchTracker bench(threads(state));
    const cv::Mat frame = camera_frame();
    for (auto _ : state) {
        bench.tracker->reset();
        if (!bench.tracker->process(frame)) return state.SkipWithError("no body in the benchmark frame");
    }
    count_pool_use(state, bench.detector, bench.landmark_estimator);
}

void thread_counts(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("threads")->Arg(1);
    if (inference::inference_thread_count() > 1) benchmark->Arg(inference::inference_thread_count());
    benchmark->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_BodyDetection)->Apply(thread_counts);
BENCHMARK(BM_BodyLandmark)->Apply(thread_counts);
BENCHMARK(BM_BodyCrop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrackedBodyFrame)->Apply(thread_counts);
BENCHMARK(BM_DetectionBodyFrame)->Apply(thread_counts);

}  // namespace
}  // namespace corvalo::body_tracking
