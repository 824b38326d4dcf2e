#pragma once
// FaceShapeFinder: dlib's frontal face detector and 68-point shape predictor on a grey picture.

#include <array>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>

#include <opencv2/core.hpp>

#include "head_module/face_search.hpp"

namespace corvalo {

struct FaceShape {
    // [left, top, right, bottom] of the detector's box, in pixels, borders included.
    std::array<long, 4> box;
    // The predictor's 68 points, in its numbering.
    std::array<cv::Point, 68> points;
};

class FaceShapeFinder {
public:
    // Loads the shape predictor from `model_path`; fails with RuntimeError naming the file when it is
    // missing or not a shape predictor. The face search runs on `threads` threads with the kernels of
    // `instruction_set`.
    FaceShapeFinder(const std::filesystem::path& model_path, std::size_t threads,
                    InstructionSet instruction_set = fastest_instruction_set());
    ~FaceShapeFinder();
    FaceShapeFinder(const FaceShapeFinder&) = delete;
    FaceShapeFinder& operator=(const FaceShapeFinder&) = delete;

    // The shape of the first face the detector finds in the 8-bit grey picture (searched without
    // up-sampling), or none when it finds no face.
    std::optional<FaceShape> find_first(const cv::Mat& grey) const;

    // The face search's FaceDetector::keep_pool_where_it_pays and searches_on_pool.
    void keep_pool_where_it_pays(int width, int height);
    bool searches_on_pool() const;

private:
    struct Models;
    std::unique_ptr<Models> models_;
};

}  // namespace corvalo
