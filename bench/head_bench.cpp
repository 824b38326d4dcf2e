// Speed of one head frame (scale, grey, equalise, detect, fit) on a 640 x 480 camera frame with one
// face: dlib's own detector on one thread beside this module's detector on 1, 2 and 4 threads, with the
// face search built for each instruction set this processor runs (0 baseline, 1 AVX2, 2 AVX-512).
// Beside it the fhog features alone, dlib's and the face search's, on the frame and a pyramid level.
// Real time is the frame's latency; CPU time is the whole process's, all threads together.
#include <algorithm>
#include <filesystem>

#include <benchmark/benchmark.h>
#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/opencv/cv_image.h>
#include <dlib/opencv/to_open_cv.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "camera_frame.hpp"
#include "head_module/face_shape_finder.hpp"
#include "head_module/head_landmark_detector.hpp"
#include "support/temporary_data_folder.hpp"
#include "tools/config.hpp"
#include "tools/json_editors/data_folder.hpp"

namespace corvalo {
namespace {

const std::filesystem::path model = testing::shipped_data_folder() / "ml_models/head/shape_predictor_68_face_landmarks.dat";

using corvalo::testing::camera_frame;

cv::Mat equalised_grey(const cv::Mat& frame) {
    cv::Mat grey;
    cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
    cv::Mat equalised;
    cv::createCLAHE(2.0, cv::Size(8, 8))->apply(grey, equalised);
    return equalised;
}

// dlib's detector and shape predictor as they come, on one thread.
void BM_HeadFramePlainDlib(benchmark::State& state) {
    dlib::frontal_face_detector detector = dlib::get_frontal_face_detector();
    dlib::shape_predictor predictor;
    dlib::deserialize(model.string()) >> predictor;
    const cv::Mat frame = camera_frame();
    for (auto _ : state) {
        const cv::Mat grey = equalised_grey(frame);
        const dlib::cv_image<unsigned char> image(grey);
        const auto faces = detector(image);
        if (faces.empty()) return state.SkipWithError("no face in the benchmark frame");
        benchmark::DoNotOptimize(predictor(image, faces.front()));
    }
}

void BM_HeadFrame(benchmark::State& state) {
    use_data_folder(testing::shipped_data_folder());
    Config::_reset();
    const HeadLandmarkDetector detector;
    const auto instruction_set = static_cast<InstructionSet>(state.range(1));
    const std::vector<InstructionSet> supported = supported_instruction_sets();
    if (std::find(supported.begin(), supported.end(), instruction_set) == supported.end()) {
        return state.SkipWithError("this processor does not run the instruction set");
    }
    const FaceShapeFinder finder(model, static_cast<std::size_t>(state.range(0)), instruction_set);
    const cv::Mat frame = camera_frame();
    for (auto _ : state) {
        const auto face = finder.find_first(detector._process_frame(frame));
        if (!face) return state.SkipWithError("no face in the benchmark frame");
        benchmark::DoNotOptimize(face->points);
    }
}

// The fhog features of one pyramid level of the equalised frame (0 the frame itself), by dlib's
// extract_fhog_features (extractor 0) or the face search's own (1), each built for the instruction set.
void BM_FhogFeatures(benchmark::State& state) {
    const auto instruction_set = static_cast<InstructionSet>(state.range(2));
    const std::vector<InstructionSet> supported = supported_instruction_sets();
    if (std::find(supported.begin(), supported.end(), instruction_set) == supported.end()) {
        return state.SkipWithError("this processor does not run the instruction set");
    }
    const FaceSearchKernels& kernels = face_search_kernels(instruction_set);
    cv::Mat level = equalised_grey(camera_frame());
    for (long l = 0; l < state.range(0); ++l) {
        dlib::array2d<unsigned char> down;
        kernels.shrink(dlib::cv_image<unsigned char>(level), down);
        level = dlib::toMat(down).clone();
    }
    const dlib::cv_image<unsigned char> image(level);
    const auto extract = state.range(1) == 0 ? kernels.extract_dlib_features : kernels.extract_features;
    FaceSearch::Features features;
    for (auto _ : state) {
        extract(image, features, 8, 10, 10);
        benchmark::DoNotOptimize(features);
    }
}

BENCHMARK(BM_FhogFeatures)
    ->ArgNames({"level", "extractor", "instructions"})
    ->ArgsProduct({{0, 4}, {0, 1}, {0, 1, 2}})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HeadFramePlainDlib)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeadFrame)
    ->ArgNames({"threads", "instructions"})
    ->ArgsProduct({{1, 2, 4}, {0, 1, 2}})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvalo
