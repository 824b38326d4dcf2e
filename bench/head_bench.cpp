// Speed of one head frame (scale, grey, equalise, detect, fit) on a 640 x 480 camera frame with one
// face: dlib's own detector on one thread beside this module's detector on 1, 2 and 4 threads, with the
// face search built for each instruction set this processor runs (0 baseline, 1 AVX2, 2 AVX-512).
// Also the shape fit, the fhog features and the filter scan alone, dlib's beside each build's. OpenCV's
// loops run on the calling thread, as in the program. Real time is the frame's latency; CPU time is the
// whole process's, all threads together.
#include <algorithm>
#include <filesystem>
#include <optional>

#include <benchmark/benchmark.h>
#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/opencv.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "camera_frame.hpp"
#include "head_module/face_search.hpp"
#include "head_module/face_shape_finder.hpp"
#include "head_module/head_landmark_detector.hpp"
#include "head_module/shape_model.hpp"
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

// The instruction set that argument `index` names, or none, with the benchmark skipped, when this
// processor does not run it.
std::optional<InstructionSet> instruction_set_argument(benchmark::State& state, int index) {
    const auto instruction_set = static_cast<InstructionSet>(state.range(index));
    const std::vector<InstructionSet> supported = supported_instruction_sets();
    if (std::find(supported.begin(), supported.end(), instruction_set) == supported.end()) {
        state.SkipWithError("this processor does not run the instruction set");
        return std::nullopt;
    }
    return instruction_set;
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
    const auto instruction_set = instruction_set_argument(state, 1);
    if (!instruction_set) return;
    const FaceShapeFinder finder(model, static_cast<std::size_t>(state.range(0)), *instruction_set);
    const cv::Mat frame = camera_frame();
    for (auto _ : state) {
        const auto face = finder.find_first(detector._process_frame(frame));
        if (!face) return state.SkipWithError("no face in the benchmark frame");
        benchmark::DoNotOptimize(face->points);
    }
}

// The shape fit alone on the benchmark frame's face: dlib's predictor beside the fit of each build.
// The box moves by a pixel or two from one fit to the next, as from frame to frame, so that no fit
// takes the tree paths of the one before.
struct FitInput {
    cv::Mat grey;
    std::vector<dlib::rectangle> boxes;
};

FitInput fit_input() {
    FitInput input{equalised_grey(camera_frame()), {}};
    const auto faces = dlib::get_frontal_face_detector()(dlib::cv_image<unsigned char>(input.grey));
    if (faces.empty()) return input;
    for (long dy = -2; dy <= 2; ++dy) {
        for (long dx = -2; dx <= 2; ++dx) input.boxes.push_back(dlib::translate_rect(faces.front(), dx, dy));
    }
    return input;
}

template <typename Fit>
void fit_in_turn(benchmark::State& state, const FitInput& input, const Fit& fit) {
    if (input.boxes.empty()) return state.SkipWithError("no face in the benchmark frame");
    const dlib::cv_image<unsigned char> image(input.grey);
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fit(image, input.boxes[next]));
        next = (next + 1) % input.boxes.size();
    }
}

void BM_ShapeFitPlainDlib(benchmark::State& state) {
    dlib::shape_predictor predictor;
    dlib::deserialize(model.string()) >> predictor;
    fit_in_turn(state, fit_input(), predictor);
}

void BM_ShapeFit(benchmark::State& state) {
    const auto instruction_set = instruction_set_argument(state, 0);
    if (!instruction_set) return;
    const FaceSearchKernels& kernels = face_search_kernels(*instruction_set);
    const ShapeModel shape_model = load_shape_model(model);
    fit_in_turn(state, fit_input(), [&](const dlib::cv_image<unsigned char>& image, const dlib::rectangle& box) {
        return kernels.fit_shape(shape_model, image, box);
    });
}

// The fhog features of one pyramid level of the equalised frame (0 the frame itself), by dlib's
// extract_fhog_features (extractor 0) or the face search's own (1), each built for the instruction set.
void BM_FhogFeatures(benchmark::State& state) {
    const auto instruction_set = instruction_set_argument(state, 2);
    if (!instruction_set) return;
    const FaceSearchKernels& kernels = face_search_kernels(*instruction_set);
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
// The filter scan alone: every filter bank of dlib's detector applied to every pyramid level's
// features of the frame, by dlib's own apply_filters_to_fhog (dlib:1) or by the search (dlib:0).
void BM_FaceFilterBanks(benchmark::State& state) {
    const auto instruction_set = instruction_set_argument(state, 0);
    if (!instruction_set) return;
    const FaceSearchKernels& kernels = face_search_kernels(*instruction_set);
    const FaceSearchKernels::ApplyFilters apply = state.range(1) != 0 ? kernels.apply_dlib_filters : kernels.apply_filters;
    use_data_folder(testing::shipped_data_folder());
    Config::_reset();
    const cv::Mat grey = HeadLandmarkDetector()._process_frame(camera_frame());
    std::vector<FaceSearch::Features> levels;
    dlib::array2d<unsigned char> level;
    dlib::assign_image(level, dlib::cv_image<unsigned char>(grey));
    while (level.nr() >= 64 && level.nc() >= 64) {
        kernels.extract_features(dlib::cv_image<unsigned char>(dlib::toMat(level)), levels.emplace_back(), 8, 10, 10);
        dlib::array2d<unsigned char> down;
        kernels.shrink(dlib::cv_image<unsigned char>(dlib::toMat(level)), down);
        dlib::swap(level, down);
    }
    const dlib::frontal_face_detector detector = dlib::get_frontal_face_detector();
    std::vector<FaceSearch::Scanner::fhog_filterbank> banks;
    for (unsigned long i = 0; i < detector.num_detectors(); ++i) {
        banks.push_back(detector.get_scanner().build_fhog_filterbank(detector.get_w(i)));
    }
    FaceSearch search;
    std::vector<dlib::array2d<float>> saliency(banks.size() * levels.size());
    for (auto _ : state) {
        for (std::size_t k = 0; k < banks.size(); ++k) {
            for (std::size_t l = 0; l < levels.size(); ++l) {
                benchmark::DoNotOptimize(apply(search, banks[k], levels[l], saliency[k * levels.size() + l]));
            }
        }
    }
}

BENCHMARK(BM_FaceFilterBanks)
    ->ArgNames({"instructions", "dlib"})
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeFitPlainDlib)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShapeFit)
    ->ArgNames({"instructions"})
    ->DenseRange(0, 2)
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
